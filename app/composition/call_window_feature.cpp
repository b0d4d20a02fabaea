#include "composition/composition.h"
#include "composition/features.h"

#include "core/channel/messenger.h"
#include "core/i18n/app_i18n.h"
#include "core/platform/desktop_capture_sources.h"
#include "core/platform/desktop_window_native.h"
#include "core/platform/multi_window.h"
#include "core/platform/shared_window_watch.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/media/call_media_config.h"
#include "data/media/webrtc_call_media_engine.h"
#include "data/store/session_store.h"
#include "domain/call/call_controller.h"
#include "domain/call/call_window_media_engine.h"
#include "domain/call/call_window_transport.h"
#include "domain/call/one_to_one_call_controller.h"
#include "domain/call/turn_credential_service.h"
#include "features/call/call_page_host.h"
#include "features/call/call_window_host.h"
#include "features/call/call_window_page_view.h"
#include "features/call/desktop_call_window.h"
#include "features/call/screen_share_picker.h"

#include <QGuiApplication>
#include <QScreen>

namespace vt {

namespace {

// The call window's real engine: the window's own ICE list (the main window fetched the TURN
// servers), the devices of the settings, the desktop's screens and windows to share.
std::unique_ptr<CallMediaEngine> makeWindowEngine(
    ServiceContainer& services, std::function<QJsonArray()> ice)
{
    auto engine = std::make_unique<WebrtcCallMediaEngine>(std::move(ice),
        WebrtcCallMediaEngine::TurnReader(), WebrtcCallMediaEngine::devicesFromSettings());
    engine->setScreenArea([](int index) -> std::optional<QRect> {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (index < 0 || index >= screens.size()) {
            return std::nullopt;
        }
        const QRect g = screens.at(index)->geometry();
        const qreal ratio = screens.at(index)->devicePixelRatio();
        return QRect(qRound(g.x() * ratio), qRound(g.y() * ratio), qRound(g.width() * ratio),
            qRound(g.height() * ratio));
    });
    Clock& clock = services.get<Clock>();
    engine->setWindowWatch([&clock](std::function<void()> onBack, const QString& sourceId) {
        return std::unique_ptr<QObject>(watchSharedWindow(std::move(onBack), sourceId, clock));
    });
    return engine;
}

} // namespace

bool callWindowEnabled(ServiceContainer& services)
{
    // Only an engine that the host program started has child windows to run a call in.
    if (DesktopFlags::underTest() || !services.has<MessengerEnd>()) {
        return false;
    }
    return services.get<MessengerEnd>().peerHandles(MultiWindow::kChannel);
}

void registerCallWindowFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    s.factory<CallWindowTransport>([](ServiceContainer& c) {
        // A window that never listens must hand the call over while the controller still
        // waits for its media (12 s): the in-process engine then opens in the time left.
        const qint64 deadline = OneToOneCallController::kOpenMediaTimeoutMs - 4'000;
        return std::make_unique<MultiWindowCallWindowTransport>(
            c.get<MultiWindow>(), c.get<Clock>(), deadline);
    });
    s.factory<CallMediaEngine>([](ServiceContainer& c) -> std::unique_ptr<CallMediaEngine> {
        if (!callWindowEnabled(c)) {
            return makeCallMediaEngine(c);
        }
        return std::make_unique<CallWindowMediaEngine>(
            c.get<CallWindowTransport>(), [&c] { return makeCallMediaEngine(c); });
    });
    s.factory<CallWindowHost>([](ServiceContainer& c) {
        const bool window = callWindowEnabled(c);
        CallWindowHostServices services { c.get<CallController>(), c.get<CallMediaEngine>(),
            c.get<AppRouter>() };
        if (window) {
            services.transport = &c.get<CallWindowTransport>();
            services.end = &c.get<MessengerEnd>();
        }
        services.baseIce = [&c] {
            return CallMediaConfig::iceServers(c.get<SessionStore>().state().config.chatInfo);
        };
        services.turnIce = [&c] { return c.get<TurnCredentialService>().iceServers(); };
        return std::make_unique<CallWindowHost>(std::move(services));
    });
}

void startCallHost(ServiceContainer& services)
{
    if (callWindowEnabled(services)) {
        services.get<CallWindowHost>();
    } else {
        services.get<CallPageHost>();
    }
}

void registerCallWindowPage(Composition& app, const DesktopWindowArgs& args)
{
    ServiceContainer& s = app.services();
    s.factory<DesktopCaptureSources>([](ServiceContainer&) { return makeDesktopCaptureSources(); });
    s.factory<ScreenSharePicker>([](ServiceContainer& c) {
        return std::make_unique<ScreenSharePicker>(
            c.get<DesktopCaptureSources>(), c.get<Dialogs>(), c.get<AppI18n>(), c.get<Clock>());
    });
    s.factory<DesktopCallWindow>([args](ServiceContainer& c) {
        DesktopCallWindowServices services { c.get<DesktopWindowNative>(), c.get<MultiWindow>(),
            c.get<Clock>(), &c.get<MessengerEnd>(),
            [&c](std::function<QJsonArray()> ice) { return makeWindowEngine(c, std::move(ice)); } };
        return std::make_unique<DesktopCallWindow>(args, std::move(services));
    });
    app.page(QStringLiteral("/message/call"), Composition::qml("Call", "CallWindowPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            DesktopCallWindow& window = c.get<DesktopCallWindow>();
            window.start();
            return new CallWindowPageView(
                window, c.get<DesktopWindowNative>(), c.get<AppI18n>(), c.get<ScreenSharePicker>());
        });
}

} // namespace vt
