#include "data/store/manual_unread_notifier.h"

#include "core/store/credential_store.h"
#include "core/util/service_container.h"

namespace vt {

ManualUnreadNotifier::ManualUnreadNotifier(ServiceContainer& container, QObject* parent)
    : ConversationIdSet(
        container.get<CredentialStore>(), QStringLiteral("manualUnreadConversations"), parent)
{
}

} // namespace vt
