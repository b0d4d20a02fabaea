#pragma once

#include "data/store/cleared_chat_marks.h"

#include <QObject>

#include <QCoroTask>

#include <optional>

namespace vt {

class CredentialStore;

// Conversations whose history the user cleared here ("clearedChats"): those messages and
// that last-message preview stay hidden even when the server sends them again.
class ClearedChatsStore : public QObject {
    Q_OBJECT
public:
    // Reads the stored marks at once (CredentialStore must be open).
    explicit ClearedChatsStore(CredentialStore& prefs, QObject* parent = nullptr);

    // Re-reads "clearedChats"; malformed text gives no marks. Nothing is written back.
    void reload();

    // Adds the ids to the conversation's mark and keeps the newer last send time.
    QCoro::Task<bool> mark(
        const QString& conversationId, const QStringList& messageIds, qint64 lastSendTime);
    [[nodiscard]] bool hides(const QString& conversationId, const QString& messageId) const;
    // True when the conversation's last message is the one its clear ended with.
    [[nodiscard]] bool hidesPreview(const QString& conversationId, qint64 lastMessageTime) const;
    QCoro::Task<bool> clearAll();

    [[nodiscard]] std::optional<ClearedChat> markOf(const QString& conversationId) const;
    [[nodiscard]] qsizetype size() const { return m_marks.size(); }
    // A copy of the marks as they are now, to read off this thread.
    [[nodiscard]] ClearedChatMarks snapshot() const { return m_marks; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> persist();

    CredentialStore& m_prefs;
    ClearedChatMarks m_marks;
};

} // namespace vt
