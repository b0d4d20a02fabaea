#pragma once

#include "data/db/query_watch.h"
#include "data/model/conversation.h"
#include "domain/chat/conversation_rules.h"

#include <QObject>

#include <memory>

namespace vt {

class ConversationRepository;
class HiddenConversationsNotifier;

// The conversation list as the list page and the home badge see it: every stored
// conversation, pinned first, without the ones the user hid, with its badge totals. Renewed
// after every change of the conversation table and of the hidden set.
class VisibleConversations : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int unread READ unread NOTIFY changed)
public:
    VisibleConversations(ConversationRepository& repository, HiddenConversationsNotifier& hidden,
        QObject* parent = nullptr);
    ~VisibleConversations() override;

    [[nodiscard]] const QList<Conversation>& conversations() const { return m_list; }
    [[nodiscard]] const Totals& totals() const { return m_totals; }
    // True until the first list has been read.
    [[nodiscard]] bool loading() const { return m_loading; }
    // The last read failure; empty after a successful read.
    [[nodiscard]] QString error() const { return m_error; }
    // The message badge: the unread total of the visible list.
    [[nodiscard]] int unread() const { return static_cast<int>(m_totals.unread); }

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    HiddenConversationsNotifier& m_hidden;
    std::unique_ptr<Watch<QList<Conversation>>> m_watch;
    QList<Conversation> m_list;
    Totals m_totals;
    bool m_loading = true;
    QString m_error;
};

} // namespace vt
