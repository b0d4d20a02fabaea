#pragma once

#include "data/db/query_watch.h"
#include "data/model/conversation.h"

#include <QObject>

#include <memory>
#include <optional>

namespace vt {

class ConversationRepository;
class SessionStore;

// The stored conversation a chat page serves and the signed-in user it is read by, shared by
// the page's controllers so the conversation is watched once.
class ChatConversation : public QObject {
    Q_OBJECT
public:
    ChatConversation(QString conversationId, ConversationRepository& conversations,
        SessionStore& session, QObject* parent = nullptr);
    ~ChatConversation() override;

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const std::optional<Conversation>& stored() const { return m_conversation; }
    [[nodiscard]] bool exists() const { return m_conversation.has_value(); }
    // The stored conversation has been read once (exists is meaningful).
    [[nodiscard]] bool loaded() const { return m_loaded; }
    // 0 one-to-one, 1 group, 2 system; 0 when missing.
    [[nodiscard]] int kind() const;
    [[nodiscard]] QString me() const;
    // The signed-in user may post here (the group speaking rule).
    [[nodiscard]] bool canSpeakHere() const;

Q_SIGNALS:
    // The stored conversation was read again, or the signed-in user changed.
    void changed();

private:
    QString m_id;
    SessionStore& m_session;
    std::unique_ptr<Watch<std::optional<Conversation>>> m_watch;
    std::optional<Conversation> m_conversation;
    bool m_loaded = false;
};

} // namespace vt
