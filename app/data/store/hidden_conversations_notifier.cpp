#include "data/store/hidden_conversations_notifier.h"

#include "core/store/credential_store.h"
#include "core/util/service_container.h"

namespace vt {

HiddenConversationsNotifier::HiddenConversationsNotifier(
    ServiceContainer& container, QObject* parent)
    : ConversationIdSet(
        container.get<CredentialStore>(), QStringLiteral("hiddenConversations"), parent)
{
}

} // namespace vt
