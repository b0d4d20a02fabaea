#include "composition/chat_pages.h"
#include "composition/composition.h"
#include "composition/feature_services.h"
#include "composition/features.h"

#include "features/group_card/group_card_controller.h"
#include "features/group_card/group_card_services.h"
#include "features/group_card/group_member_picker_controller.h"
#include "features/group_card/group_notice_controller.h"

namespace vt {

GroupCardController* makeGroupCardController(
    ServiceContainer& services, QString groupId, QObject* parent)
{
    return new GroupCardController(groupCardServices(services), std::move(groupId), parent);
}

void registerGroupCardFeature(Composition& app)
{
    app.page(QStringLiteral("/message/group/notice"),
        Composition::qml("GroupCard", "GroupNoticePage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            return new GroupNoticeController(groupCardServices(c),
                args.value(QStringLiteral("groupId")).toString(),
                args.value(QStringLiteral("canEdit")).toBool());
        });
    app.page(QStringLiteral("/message/group/addUser"),
        Composition::qml("GroupCard", "GroupMemberPickerPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            return new GroupMemberPickerController(
                groupCardServices(c), args.value(QStringLiteral("groupId")).toString());
        });
}

} // namespace vt
