/*
 * Binds the shared id set to its own preference key; loading happens in the base constructor.
 */
#include "data/store/hidden_conversations_notifier.h"

#include "core/store/credential_store.h"

namespace vt {

HiddenConversationsNotifier::HiddenConversationsNotifier(CredentialStore& prefs, QObject* parent)
    : ConversationIdSet(prefs, QStringLiteral("hiddenConversations"), parent)
{
}

} // namespace vt
