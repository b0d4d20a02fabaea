#pragma once

#include "data/store/conversation_id_set.h"

namespace vt {

class CredentialStore;

// Conversations the user removed from the list ("hiddenConversations"), until a new message
// brings them back.
class HiddenConversationsNotifier : public ConversationIdSet {
    Q_OBJECT
public:
    explicit HiddenConversationsNotifier(CredentialStore& prefs, QObject* parent = nullptr);

    QCoro::Task<bool> hide(const QString& conversationId) { return add(conversationId); }
    QCoro::Task<bool> show(const QString& conversationId) { return removeOne(conversationId); }
    QCoro::Task<bool> clear() { return removeAll(); }
};

} // namespace vt
