/*
 * Registers the group members page and the member management that the profile card uses. Both go
 * through one GroupMemberSheets from the container, so a member is managed through the same sheets
 * from either place.
 */
#include "composition/composition.h"
#include "composition/features.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/contacts/contact_lists.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/member_admin_actions.h"
#include "features/group_members/group_member_admin.h"
#include "features/group_members/group_member_sheets.h"
#include "features/group_members/group_members_controller.h"

namespace vt {

void registerGroupMembersFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // Needs only dialogs and texts; the group's data stays with the classes that use the sheets.
    s.factory<GroupMemberSheets>([](ServiceContainer& c) {
        return std::make_unique<GroupMemberSheets>(c.get<Dialogs>(), c.get<AppI18n>());
    });
    // The profile card's member block runs the member sheets' flows.
    s.factory<MemberAdminActions>([](ServiceContainer& c) {
        // Registered under the interface, so callers ask for MemberAdminActions and don't depend
        // on the class behind it.
        return std::make_unique<GroupMemberAdmin>(c.get<GroupAdminRepository>(),
            c.get<GroupMemberSheets>(), c.get<NoticeBus>(), c.get<AppI18n>(), c.get<Clock>());
    });
    app.page(QStringLiteral("/message/group/groupUser"),
        Composition::qml("GroupMembers", "GroupMembersPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // Filled by position: a service added or moved in the struct must be added or moved
            // here too.
            GroupMembersController::Services services { c.get<GroupAdminRepository>(),
                c.get<ConversationRepository>(), c.get<SessionStore>(), c.get<ContactLists>(),
                c.get<AppRouter>(), c.get<NoticeBus>(), c.get<AppI18n>(),
                c.get<GroupMemberSheets>(), c.get<Clock>() };
            // Without a "groupId" argument the controller gets an empty id.
            return new GroupMembersController(
                services, args.value(QStringLiteral("groupId")).toString());
        });
}

} // namespace vt
