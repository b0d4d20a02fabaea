#include "composition/composition.h"
#include "composition/features.h"

#include "features/group_card/group_card_services.h"
#include "features/group_card/group_member_picker_controller.h"
#include "features/group_card/group_notice_controller.h"

namespace vt {

void registerGroupCardFeature(Composition& app)
{
    app.page(QStringLiteral("/message/group/notice"),
        Composition::qml("GroupCard", "GroupNoticePage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            return new GroupNoticeController(GroupCardServices::from(c),
                args.value(QStringLiteral("groupId")).toString(),
                args.value(QStringLiteral("canEdit")).toBool());
        });
    app.page(QStringLiteral("/message/group/addUser"),
        Composition::qml("GroupCard", "GroupMemberPickerPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            return new GroupMemberPickerController(
                GroupCardServices::from(c), args.value(QStringLiteral("groupId")).toString());
        });
}

} // namespace vt
