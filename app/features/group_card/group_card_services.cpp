/*
 * Gathers the services of the group card feature from the container into one struct. The struct
 * holds references and copies nothing, so the objects behind them have to outlive each controller
 * that is built on them.
 */
#include "features/group_card/group_card_services.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/service_container.h"
#include "data/repo/contact_repository.h"
#include "data/store/session_store.h"
#include "domain/chat_repo/conversation_repository.h"
#include "domain/group_admin/group_admin_repository.h"
#include "features/group_card/group_picker_results.h"

namespace vt {

GroupCardServices GroupCardServices::from(ServiceContainer& c)
{
    return { c.get<ConversationRepository>(), c.get<GroupAdminRepository>(),
        c.get<ContactRepository>(), c.get<SessionStore>(), c.get<AppI18n>(), c.get<AppRouter>(),
        c.get<NoticeBus>(), c.get<GroupPickerResults>() };
}

} // namespace vt
