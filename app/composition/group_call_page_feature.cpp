/*
 * Registers the group-call page and gathers what its controller needs. The route's arguments name
 * the group, while the running call itself comes from the shared session host, not from the page.
 * The share picker and the way back are passed as functions, which keeps the picker's types and
 * the router out of the controller's services.
 */
#include "composition/composition.h"
#include "composition/features.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/group_call/group_call_session_host.h"
#include "features/call/screen_share_picker.h"
#include "features/group_call/group_call_page_controller.h"
#include "features/group_call/group_call_page_turn.h"

namespace vt {

// The picker and router are captured by reference in functions that outlive this call, so the
// container must outlive the page controller.
GroupCallPageServices groupCallPageServices(ServiceContainer& c)
{
    AppRouter& router = c.get<AppRouter>();
    ScreenSharePicker& picker = c.get<ScreenSharePicker>();
    // The one-to-one call's picker, sound allowed.
    GroupCallSharePicker pick
        = [&picker](QQuickItem* context) -> QCoro::Task<std::optional<GroupCallShareChoice>> {
        const std::optional<ScreenShareChoice> choice = co_await picker.show(context, true);
        // No choice from the picker is passed on as no choice, not as an empty source id.
        if (!choice) {
            co_return std::nullopt;
        }
        GroupCallShareChoice picked;
        picked.sourceId = choice->sourceId;
        picked.withAudio = choice->withAudio;
        co_return picked;
    };
    return GroupCallPageServices { c.get<GroupCallSessionHost>(), c.get<GroupCallPresenceTracker>(),
        std::move(pick), c.get<Dialogs>(), c.get<AppI18n>(), c.get<NoticeBus>(), c.get<Clock>(),
        c.get<GroupCallPageTurn>(), [&router] {
            // The page may be the only one on the stack; then there is nothing to go back to and
            // the call does nothing.
            if (router.canPop()) {
                router.pop();
            }
        } };
}

void registerGroupCallPageFeature(Composition& app)
{
    app.services().factory<GroupCallPageTurn>(
        [](ServiceContainer&) { return std::make_unique<GroupCallPageTurn>(); });
    app.page(QStringLiteral("/message/group/call"), Composition::qml("GroupCall", "GroupCallPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // An argument the route lacks arrives as an empty string.
            return new GroupCallPageController(groupCallPageServices(c),
                args.value(QStringLiteral("groupId")).toString(),
                args.value(QStringLiteral("name")).toString());
        });
}

} // namespace vt
