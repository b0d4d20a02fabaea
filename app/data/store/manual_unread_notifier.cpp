/*
 * Only picks the preference key; ConversationIdSet does the loading and writing.
 */
#include "data/store/manual_unread_notifier.h"

#include "core/store/credential_store.h"

namespace vt {

ManualUnreadNotifier::ManualUnreadNotifier(CredentialStore& prefs, QObject* parent)
    : ConversationIdSet(prefs, QStringLiteral("manualUnreadConversations"), parent)
{
}

} // namespace vt
