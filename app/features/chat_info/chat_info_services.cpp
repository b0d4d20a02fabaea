/*
 * Collects the twelve services of a chat information page from the container into one struct of
 * references. The container does the lookup by type, and the struct owns nothing, so the services
 * must outlive it and whatever keeps it.
 */
#include "features/chat_info/chat_info_services.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/service_container.h"
#include "data/repo/chat_background_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/session_store.h"
#include "domain/chat_repo/conversation_repository.h"
#include "domain/group_admin/group_admin_repository.h"
#include "features/group_card/group_picker_results.h"
#include "features/report/report_sheets.h"

namespace vt {

ChatInfoServices ChatInfoServices::from(ServiceContainer& c)
{
    // The values fill the fields by position, so their order must match the struct's declaration.
    // ReportSheets binds to the ReportOpener field.
    return { c.get<ConversationRepository>(), c.get<MessageRepository>(),
        c.get<ClearedChatsStore>(), c.get<ChatBackgroundRepository>(),
        c.get<GroupAdminRepository>(), c.get<SessionStore>(), c.get<AppI18n>(), c.get<AppRouter>(),
        c.get<NoticeBus>(), c.get<Dialogs>(), c.get<ReportSheets>(), c.get<GroupPickerResults>() };
}

} // namespace vt
