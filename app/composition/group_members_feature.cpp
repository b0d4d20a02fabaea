#include "composition/composition.h"
#include "composition/features.h"

#include "core/util/service_container.h"
#include "features/group_members/group_member_admin.h"
#include "features/group_members/group_members_controller.h"

namespace vt {

void registerGroupMembersFeature(Composition& app)
{
    // The member sheets answer the domain's member actions.
    app.services().factory<MemberAdminActions>(
        [](ServiceContainer& c) { return std::make_unique<GroupMemberAdmin>(c); });
    app.page(QStringLiteral("/message/group/groupUser"),
        Composition::qml("GroupMembers", "GroupMembersPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            return new GroupMembersController(GroupMembersController::Services::from(c),
                args.value(QStringLiteral("groupId")).toString());
        });
}

} // namespace vt
