/*
 * Connects calls to a separate call window where one can exist, and to the main window's page
 * otherwise. A single check, callWindowEnabled, decides this for the media engine, the window
 * host, the mini bar and the start-up; they must agree, because the window engine and the host
 * work over the same transport. The last function serves the other side: it runs in the child
 * window's engine and gives it the call page and the object behind it.
 */
#include "composition/composition.h"
#include "composition/features.h"

#include "core/channel/messenger.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/platform/desktop_window_native.h"
#include "core/platform/multi_window.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "data/media/call_media_config.h"
#include "data/store/session_store.h"
#include "domain/call/call_controller.h"
#include "domain/call/call_window_media_engine.h"
#include "domain/call/call_window_transport.h"
#include "domain/call/one_to_one_call_controller.h"
#include "domain/call/turn_credential_service.h"
#include "features/call/call_diagnostics_sheet_model.h"
#include "features/call/call_mini_bar_view.h"
#include "features/call/call_page_host.h"
#include "features/call/call_window_host.h"
#include "features/call/call_window_page_view.h"
#include "features/call/desktop_call_window.h"
#include "features/call/screen_share_picker.h"
#include "features/shell/host_layers.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace vt {

// The order of the tests matters: the messenger end is fetched only after the container has
// confirmed that it has one. Its answer for the multi-window channel then decides.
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
        // With the controller's timeout of 12 s the deadline is 12,000 - 4,000 = 8,000 ms, which
        // leaves 4 s for the engine in this process. Changing either number shifts that share.
        return std::make_unique<MultiWindowCallWindowTransport>(
            c.get<MultiWindow>(), c.get<Clock>(), deadline);
    });
    s.factory<CallMediaEngine>([](ServiceContainer& c) -> std::unique_ptr<CallMediaEngine> {
        if (!callWindowEnabled(c)) {
            return makeCallMediaEngine(c);
        }
        // The window engine receives a function that makes the in-process engine, not the engine
        // itself, so none is built unless it asks for one.
        return std::make_unique<CallWindowMediaEngine>(
            c.get<CallWindowTransport>(), [&c] { return makeCallMediaEngine(c); });
    });
    s.factory<CallWindowHost>([](ServiceContainer& c) {
        const bool window = callWindowEnabled(c);
        CallWindowHostServices services { c.get<CallController>(), c.get<CallMediaEngine>(),
            c.get<AppRouter>() };
        // Without a call window the transport and messenger end keep the defaults of the struct,
        // and neither is fetched from the container.
        if (window) {
            services.transport = &c.get<CallWindowTransport>();
            services.end = &c.get<MessengerEnd>();
        }
        // Reads the session's configuration at each call, so a change after the host was made is
        // seen. The container is captured by reference and must outlive the host.
        services.baseIce = [&c] {
            return CallMediaConfig::iceServers(c.get<SessionStore>().state().config.chatInfo);
        };
        services.turnIce = [&c] { return c.get<TurnCredentialService>().iceServers(); };
        // The call window's diagnostics open over the main window's pages.
        services.showDiagnostics = [&c] {
            auto* calls = qobject_cast<OneToOneCallController*>(&c.get<CallController>());
            Dialogs& dialogs = c.get<Dialogs>();
            QQuickItem* overlay = dialogs.overlay();
            // Gives up before any window is touched, so on false the main window has not been
            // moved or raised.
            if (!calls || !overlay) {
                return false;
            }
            // The sheet is of no use under the call window or in the tray: the main window
            // comes forward with it.
            QQuickWindow* main = overlay->window();
            // Clears only the minimised bit, so a window that was minimised while maximised comes
            // back maximised. The calls after it bring back a hidden window, lift it to the front
            // and ask for the focus.
            main->setWindowStates(main->windowStates() & ~Qt::WindowMinimized);
            main->show();
            main->raise();
            main->requestActivate();
            const CallDiagnosticsSheetServices sheet { *calls, c.get<AppI18n>(), c.get<NoticeBus>(),
                c.get<MediaSaver>(), c.get<Clock>(), dialogs };
            // Once the sheet is closed the call window comes back in front of the main
            // window, so a running call is never left hidden behind it.
            spawn(
                [](OneToOneCallController* calls, CallDiagnosticsSheetServices sheet,
                    CallWindowTransport& transport) -> OwnedTask<> {
                    // What is used after this suspension comes in through parameters, which the
                    // coroutine's frame keeps. Captures would live in the temporary lambda object,
                    // which is gone once spawn() has returned.
                    co_await showCallDiagnosticsSheet(sheet, nullptr);
                    // Checked after the sheet has closed, because the call may have ended in the
                    // meantime; then no window is brought back.
                    if (calls->viewState().isActive()) {
                        co_await transport.showWindow();
                    }
                }(calls, sheet, c.get<CallWindowTransport>()),
                QStringLiteral("[通话窗口]"));
            // Reports that the sheet was started, not that it has been closed.
            return true;
        };
        return std::make_unique<CallWindowHost>(std::move(services));
    });
    s.factory<CallMiniBarView>([](ServiceContainer& c) {
        // The mini bar gets a null transport when calls run in the main window.
        CallWindowTransport* transport
            = callWindowEnabled(c) ? &c.get<CallWindowTransport>() : nullptr;
        return std::make_unique<CallMiniBarView>(
            c.get<CallController>(), c.get<CallMediaEngine>(), transport, c.get<AppI18n>());
    });
    s.get<HostLayers>().set(QStringLiteral("callMiniBar"),
        { Composition::qml("Call", "CallMiniBar"), [&s] {
             // The cast makes the variant hold a plain QObject pointer, the form in which the
             // layer's QML receives its controller.
             return QVariantMap { { QStringLiteral("controller"),
                 QVariant::fromValue(static_cast<QObject*>(&s.get<CallMiniBarView>())) } };
         } });
}

void startCallHost(ServiceContainer& services)
{
    // Fetched only so that the host exists; the returned reference is not used. One of the two
    // hosts is fetched, never both.
    if (callWindowEnabled(services)) {
        services.get<CallWindowHost>();
    } else {
        services.get<CallPageHost>();
    }
}

void registerCallWindowPage(Composition& app, const DesktopWindowArgs& args)
{
    ServiceContainer& s = app.services();
    registerScreenSharePicker(s);
    // The arguments are captured by copy, since the factory can run after the caller's reference
    // has ended.
    s.factory<DesktopCallWindow>([args](ServiceContainer& c) {
        DesktopCallWindowServices services { c.get<DesktopWindowNative>(), c.get<MultiWindow>(),
            c.get<Clock>(), &c.get<MessengerEnd>(),
            // The window's own ICE list: the main window fetched the TURN servers.
            [&c](std::function<QJsonArray()> ice) {
                return makeCallMediaEngine(c, std::move(ice), CallTurnReader());
            } };
        return std::make_unique<DesktopCallWindow>(args, std::move(services));
    });
    app.page(QStringLiteral("/message/call"), Composition::qml("Call", "CallWindowPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            DesktopCallWindow& window = c.get<DesktopCallWindow>();
            // The window object is started before the view is built on it.
            window.start();
            return new CallWindowPageView(
                window, c.get<DesktopWindowNative>(), c.get<AppI18n>(), c.get<ScreenSharePicker>());
        });
}

} // namespace vt
