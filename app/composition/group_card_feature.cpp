/*
 * Builds the group card's controller and registers the two pages reached for a group: its notice
 * and adding members. The card's controller is made on request for a caller that supplies the
 * parent, while the pages' controllers are made by the routes from their arguments. They work on
 * the same container services, so what one changes in a repository is there for the others.
 */
#include "composition/chat_pages.h"
#include "composition/composition.h"
#include "composition/feature_services.h"
#include "composition/features.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/service_container.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/group_picker_results.h"
#include "features/group_card/group_card_controller.h"
#include "features/group_card/group_member_picker_controller.h"
#include "features/group_card/group_notice_controller.h"

namespace vt {

// The id is taken by value and moved on. The parent goes straight to the controller; with a null
// parent, the caller has to see to its deletion.
GroupCardController* makeGroupCardController(
    ServiceContainer& services, QString groupId, QObject* parent)
{
    return new GroupCardController(
        {
            .conversations = services.get<ConversationRepository>(),
            .groups = services.get<GroupAdminRepository>(),
            .i18n = services.get<AppI18n>(),
            .router = services.get<AppRouter>(),
            .notices = services.get<NoticeBus>(),
            .dialogs = services.get<Dialogs>(),
        },
        std::move(groupId), parent);
}

// Both routes read the group from "groupId"; without it the controller gets an empty id.
void registerGroupCardFeature(Composition& app)
{
    app.page(QStringLiteral("/message/group/notice"),
        Composition::qml("GroupCard", "GroupNoticePage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // The named fields must keep the order in which the struct declares them, or this
            // doesn't compile. A route without "canEdit" passes false, so editing has to be asked
            // for explicitly.
            return new GroupNoticeController(
                {
                    .conversations = c.get<ConversationRepository>(),
                    .groups = c.get<GroupAdminRepository>(),
                    .i18n = c.get<AppI18n>(),
                    .router = c.get<AppRouter>(),
                    .notices = c.get<NoticeBus>(),
                },
                args.value(QStringLiteral("groupId")).toString(),
                args.value(QStringLiteral("canEdit")).toBool());
        });
    app.page(QStringLiteral("/message/group/addUser"),
        Composition::qml("GroupCard", "GroupMemberPickerPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // The results object comes from the container, not from the page, so it can still be
            // read after the picker has closed.
            return new GroupMemberPickerController(
                {
                    .groups = c.get<GroupAdminRepository>(),
                    .contacts = c.get<ContactRepository>(),
                    .router = c.get<AppRouter>(),
                    .notices = c.get<NoticeBus>(),
                    .pickerResults = c.get<GroupPickerResults>(),
                },
                args.value(QStringLiteral("groupId")).toString());
        });
}

} // namespace vt
