#include "composition/composition.h"
#include "composition/features.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/platform/message_notification_presenter.h"
#include "core/router/app_router.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "data/store/session_store.h"
#include "domain/call/call_busy.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/group_call/group_call_session_host.h"
#include "features/group_call_overlay/group_call_banner_controller.h"
#include "features/group_call_overlay/group_call_mini_bar_controller.h"
#include "features/group_call_overlay/group_call_push_host.h"
#include "features/shell/host_layers.h"

namespace vt {

namespace {

GroupCallOverlayServices overlayServices(ServiceContainer& c)
{
    return { c.get<AppI18n>(), c.get<CallBusy>(), c.get<AppRouter>(), c.get<NoticeBus>(),
        c.get<Clock>() };
}

// One view object for a host layer: the service, kept by the engine.
template <typename T> HostLayers::Entry layerOf(ServiceContainer& s, const char* view)
{
    return { Composition::qml("GroupCallOverlay", view), [&s] {
                return QVariantMap { { QStringLiteral("controller"),
                    QVariant::fromValue(static_cast<QObject*>(&s.get<T>())) } };
            } };
}

} // namespace

void registerGroupCallOverlayFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    s.factory<GroupCallBannerController>([](ServiceContainer& c) {
        return std::make_unique<GroupCallBannerController>(
            c.get<GroupCallPresenceTracker>(), overlayServices(c));
    });
    s.factory<GroupCallMiniBarController>([](ServiceContainer& c) {
        return std::make_unique<GroupCallMiniBarController>(
            c.get<GroupCallSessionHost>(), overlayServices(c));
    });
    s.factory<GroupCallPushHost>([](ServiceContainer& c) {
        SessionStore& session = c.get<SessionStore>();
        return std::make_unique<GroupCallPushHost>(c.get<MessageNotificationPresenter>(),
            overlayServices(c), [&session] { return session.userId(); });
    });

    // The banner floats above the mini bar, both above every page.
    HostLayers& layers = s.get<HostLayers>();
    layers.set(QStringLiteral("groupCallBanner"),
        layerOf<GroupCallBannerController>(s, "GroupCallBanner"));
    layers.set(QStringLiteral("groupCallMiniBar"),
        layerOf<GroupCallMiniBarController>(s, "GroupCallMiniBar"));

    // Taps on invitation notifications open their calls from here on, and so does the one
    // that launched the application (awaited on its own: it may wait for the session).
    app.onStartup(
        StartupHooks::Stage::Running, QStringLiteral("groupCallPushHost"), [&s]() -> QCoro::Task<> {
            GroupCallPushHost& host = s.get<GroupCallPushHost>();
            spawn(host.start(), QStringLiteral("[群通话]"));
            co_return;
        });
}

} // namespace vt
