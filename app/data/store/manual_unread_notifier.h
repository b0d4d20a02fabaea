/*
 * Gives the protected operations of ConversationIdSet public names that suit the unread mark.
 */
#pragma once

#include "data/store/conversation_id_set.h"

namespace vt {

class CredentialStore;

// Conversations the user marked unread by hand ("manualUnreadConversations").
class ManualUnreadNotifier : public ConversationIdSet {
    Q_OBJECT
public:
    explicit ManualUnreadNotifier(CredentialStore& prefs, QObject* parent = nullptr);

    // An empty or already marked id gives a finished true task, with no signal and no write.
    QCoro::Task<bool> mark(const QString& conversationId) { return add(conversationId); }
    QCoro::Task<bool> clear(const QString& conversationId) { return removeOne(conversationId); }
    QCoro::Task<bool> clearAll() { return removeAll(); }
};

} // namespace vt
