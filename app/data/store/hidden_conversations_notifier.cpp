#include "data/store/hidden_conversations_notifier.h"

namespace vt {

HiddenConversationsNotifier::HiddenConversationsNotifier(ServiceContainer&, QObject* parent)
    : ConversationIdSet(QStringLiteral("hiddenConversations"), parent)
{
}

} // namespace vt
