#include "features/people/people_services.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/repo/contact_repository.h"
#include "data/repo/friend_apply_repository.h"
#include "data/store/session_store.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_controller.h"
#include "domain/chat_repo/conversation_repository.h"
#include "domain/chat_repo/search_repository.h"
#include "domain/contacts/pending_apply_count.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/member_admin_actions.h"
#include "features/people/profile_seams.h"

namespace vt {

PeopleServices PeopleServices::from(ServiceContainer& c)
{
    return { c.get<ContactRepository>(), c.get<ConversationRepository>(), c.get<SearchRepository>(),
        c.get<FriendApplyRepository>(), c.get<PendingApplyCount>(), c.get<GroupAdminRepository>(),
        c.get<MemberAdminActions>(), c.get<SessionStore>(), c.get<AppI18n>(), c.get<AppRouter>(),
        c.get<NoticeBus>(), c.get<Clock>(), c.get<CallController>(), c.get<GroupCallBusy>(),
        c.get<UrlLauncher>(), c.get<ProfileSeams>(), c.get<FriendDataResults>() };
}

QString PeopleServices::location(const char* path, const QString& id) const
{
    return router.locationOf(QString::fromLatin1(path), { { QStringLiteral("id"), id } });
}

} // namespace vt
