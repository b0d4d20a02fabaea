/*
 * Collects the services of the conversation list from the container into one struct of references.
 * The struct owns none of them, so they must outlive whoever keeps it.
 */
#include "features/conversations/conversation_list_services.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/platform/system_health_notifier.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/store/hidden_conversations_notifier.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/session_store.h"
#include "domain/call/group_call_presence_tracker.h"
#include "domain/chat_repo/conversation_repository.h"
#include "domain/chat_repo/visible_conversations.h"

namespace vt {

ConversationListServices ConversationListServices::from(ServiceContainer& c)
{
    // Fields are filled by position, so this order must match the declarations in the struct. The
    // router is fetched by its concrete type and bound to a Router reference, which needs the full
    // definition of AppRouter included here.
    return {
        c.get<VisibleConversations>(),
        c.get<ConversationRepository>(),
        c.get<ManualUnreadNotifier>(),
        c.get<HiddenConversationsNotifier>(),
        c.get<GroupCallPresenceTracker>(),
        c.get<WsService>(),
        c.get<SessionStore>(),
        c.get<AppI18n>(),
        c.get<Clock>(),
        c.get<NoticeBus>(),
        c.get<Dialogs>(),
        c.get<AppRouter>(),
        c.get<SystemHealthNotifier>(),
    };
}

} // namespace vt
