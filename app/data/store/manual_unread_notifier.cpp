#include "data/store/manual_unread_notifier.h"

namespace vt {

ManualUnreadNotifier::ManualUnreadNotifier(ServiceContainer&, QObject* parent)
    : ConversationIdSet(QStringLiteral("manualUnreadConversations"), parent)
{
}

} // namespace vt
