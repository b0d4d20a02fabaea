#include "composition/composition.h"
#include "composition/features.h"

#include "core/audio/call_tones.h"
#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_downloader.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/platform/call_active_probe.h"
#include "core/platform/call_self_check_sheet.h"
#include "core/platform/desktop_capture_sources.h"
#include "core/platform/message_notification_presenter.h"
#include "core/platform/platform_adapters.h"
#include "core/platform/shared_window_watch.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/memory_release.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "core/ws/ws_service.h"
#include "data/api/chat_api.h"
#include "data/media/call_media_config.h"
#include "data/media/webrtc_call_media_engine.h"
#include "data/repo/call_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/session_store.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_push_host.h"
#include "domain/call/call_signal.h"
#include "domain/call/call_sync_service.h"
#include "domain/call/call_ticker.h"
#include "domain/call/one_to_one_call_controller.h"
#include "domain/call/turn_credential_service.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/chat_sync/peer_presence_hooks.h"
#include "domain/tunora/tunora_player.h"
#include "features/call/call_keep_alive_self_check.h"
#include "features/call/call_page_controller.h"
#include "features/call/call_page_host.h"
#include "features/call/screen_share_picker.h"

#include <QGuiApplication>
#include <QScreen>

namespace vt {

namespace {

QString signedInUser(ServiceContainer& s)
{
    const auto& user = s.get<SessionStore>().state().user;
    return user ? user->userId : QString();
}

// The record of a call in the chat with `peer` takes its final text; none without a peer.
QCoro::Task<> settleRecord(
    MessageRepository& messages, QString peer, QString msgId, QString content)
{
    if (!peer.isEmpty()) {
        co_await messages.settleCallRecord(std::move(peer), std::move(msgId), std::move(content));
    }
}

// Presence from the chat synchronisation, for the call controller.
class CallPresence final : public PeerPresenceHooks {
public:
    explicit CallPresence(CallController& calls)
        : m_calls(calls)
    {
    }
    QCoro::Task<> peerOnline(QString peerId) override { return m_calls.peerOnline(peerId); }
    QCoro::Task<> peerOffline(QString peerId) override { return m_calls.peerOffline(peerId); }

private:
    CallController& m_calls;
};

// The start-up permission prompt stays away while a call rings or runs.
class CallControllerProbe final : public CallActiveProbe {
public:
    explicit CallControllerProbe(CallController& calls)
        : m_calls(calls)
    {
    }
    [[nodiscard]] bool active() const override { return m_calls.session().isActive(); }

private:
    CallController& m_calls;
};

// Another user (or nobody): the next call starts from a new machine.
void followUser(ServiceContainer& s)
{
    if (auto* calls = qobject_cast<OneToOneCallController*>(&s.get<CallController>())) {
        calls->setSelfId(signedInUser(s));
    }
}

} // namespace

std::unique_ptr<CallMediaEngine> makeCallMediaEngine(
    ServiceContainer& services, std::function<QJsonArray()> ice, CallTurnReader turn)
{
    // Always the WebRTC engine: its module loads on the first call, and where GStreamer lacks
    // a part or no candidate pair forms, the call fails with the engine's error instead of
    // going on silently.
    auto engine = std::make_unique<WebrtcCallMediaEngine>(
        std::move(ice), std::move(turn), WebrtcCallMediaEngine::devicesFromSettings());
    // "screen:<index>" in the order of the window system's screens, in device pixels.
    engine->setScreenArea(&desktopScreenArea);
    // A shared window that was minimised and came back is captured anew.
    Clock& clock = services.get<Clock>();
    engine->setWindowWatch([&clock](std::function<void()> onBack, const QString& sourceId) {
        return std::unique_ptr<QObject>(watchSharedWindow(std::move(onBack), sourceId, clock));
    });
    return engine;
}

std::unique_ptr<CallMediaEngine> makeCallMediaEngine(ServiceContainer& services)
{
    return makeCallMediaEngine(
        services,
        [&services] {
            return CallMediaConfig::iceServers(
                services.get<SessionStore>().state().config.chatInfo);
        },
        [&services] { return services.get<TurnCredentialService>().iceServers(); });
}

void registerScreenSharePicker(ServiceContainer& s)
{
    s.factory<DesktopCaptureSources>([](ServiceContainer&) { return makeDesktopCaptureSources(); });
    s.factory<ScreenSharePicker>([](ServiceContainer& c) {
        return std::make_unique<ScreenSharePicker>(
            c.get<DesktopCaptureSources>(), c.get<Dialogs>(), c.get<AppI18n>(), c.get<Clock>());
    });
}

void registerCallFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The call settings' debug sheet.
    s.factory<CallSelfCheckSheet>([](ServiceContainer& c) {
        return std::make_unique<KeepAliveSelfCheckSheet>(c.get<Dialogs>(), c.get<CallKeepAlive>());
    });
    s.factory<CallMediaEngine>([](ServiceContainer& c) { return makeCallMediaEngine(c); });
    s.factory<CallTones>([](ServiceContainer& c) {
        return std::make_unique<AssetCallTones>(
            c.get<AppConfig>().apiBase() + QStringLiteral("/static/voice/guaduan.mp3"),
            c.get<MediaDownloader>());
    });
    s.factory<CallTicker>(
        [](ServiceContainer& c) { return std::make_unique<TimerCallTicker>(c.get<Clock>()); });
    s.factory<CallRepository>(
        [](ServiceContainer& c) { return std::make_unique<CallRepository>(c.get<ChatApi>()); });
    s.factory<CallController>([](ServiceContainer& c) -> std::unique_ptr<CallController> {
        auto controller = std::make_unique<OneToOneCallController>(
            CallControllerServices { c.get<CallMediaEngine>(), c.get<CallTones>(),
                c.get<CallRepository>(), c.get<CallTicker>(), c.get<Clock>(), c.get<WsService>(),
                c.get<NoticeBus>(), c.get<AppI18n>() },
            signedInUser(c));
        OneToOneCallController* calls = controller.get();
        // The busy flag follows the call.
        CallBusy& busy = c.get<CallBusy>();
        QObject::connect(calls, &CallController::viewStateChanged, &busy,
            [calls, &busy]() { busy.setBusy(calls->viewState().isActive()); });
        // What a call's pipelines freed goes back to the system once they are closed.
        QObject::connect(calls, &OneToOneCallController::mediaReleased, &c.get<MemoryRelease>(),
            &MemoryRelease::freed);
        // A lock left by a call this device missed goes with a new connection.
        QObject::connect(
            &c.get<WsService>(), &WsService::statusChanged, calls, [calls](WsStatus status) {
                if (status == WsStatus::connected) {
                    calls->connectionRestored();
                }
            });
        return controller;
    });
    s.factory<CallSyncService>([](ServiceContainer& c) {
        return std::make_unique<CallSyncService>(
            c.get<WsService>().router(), c.get<CallController>(),
            [&c](WsEvent event) {
                return c.get<ChatSyncService>().handleIncoming(std::move(event), false);
            },
            // A ringing call pauses the music (nothing when no song was ever played here).
            [&c] {
                if (c.has<TunoraPlayerService>()) {
                    TunoraPlayerService& player = c.get<TunoraPlayerService>();
                    spawn(player.pause(), QStringLiteral("[Tunora]"));
                }
            },
            // The record sits in the chat with the peer: the sender's, or for this user's own
            // signal the receiver's.
            [&c](const WsEvent& event) -> QCoro::Task<> {
                const CallSignal signal = parseCallSignal(event.data());
                const QString peer = signal.isEchoOf(signedInUser(c))
                    ? json::asText(event.data().value(u"toContactId"))
                    : signal.fromUserId;
                return settleRecord(c.get<MessageRepository>(), peer, signal.msgId,
                    json::asText(event.data().value(u"content")));
            });
    });
    s.factory<CallPushHost>([](ServiceContainer& c) {
        return std::make_unique<CallPushHost>(c.get<MessageNotificationPresenter>(),
            c.get<CallSyncService>(), c.get<CallController>(), c.get<Clock>(),
            [&c] { return signedInUser(c); });
    });
    s.factory<PeerPresenceHooks>([](ServiceContainer& c) {
        return std::make_unique<CallPresence>(c.get<CallController>());
    });
    s.factory<CallActiveProbe>([](ServiceContainer& c) {
        return std::make_unique<CallControllerProbe>(c.get<CallController>());
    });

    // The call screens: the page path of the call host, the page, the screen-share picker.
    registerScreenSharePicker(s);
    s.factory<CallPageHost>([](ServiceContainer& c) {
        return std::make_unique<CallPageHost>(c.get<CallController>(), c.get<AppRouter>());
    });
    app.page(CallPageHost::kRoute, Composition::qml("Call", "CallPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            auto* calls = qobject_cast<OneToOneCallController*>(&c.get<CallController>());
            if (!calls) {
                return nullptr;
            }
            return new CallPageController(CallPageServices { *calls, c.get<CallMediaEngine>(),
                c.get<AppI18n>(), c.get<NoticeBus>(), c.get<Dialogs>(), c.get<ScreenSharePicker>(),
                c.get<MediaSaver>(), c.get<Clock>() });
        });

    app.onStartup(
        StartupHooks::Stage::Running, QStringLiteral("callSync"), [&s]() -> QCoro::Task<> {
            // Presence reaches the controller once its hooks stand.
            s.get<PeerPresenceHooks>();
            s.get<CallSyncService>().start();
            // From here a ringing or placed call shows its window or page.
            startCallHost(s);
            co_await s.get<CallPushHost>().start();
        });
    // A call under way is hung up while the session can still tell the peer.
    app.onSession(SessionHooks::Point::BeforeLeaving, QStringLiteral("callHangUp"),
        [&s] { return s.get<CallController>().leave(); });
    app.onSession(
        SessionHooks::Point::SignedOut, QStringLiteral("callSignedOut"), [&s]() -> QCoro::Task<> {
            followUser(s);
            co_return;
        });
    app.onSession(
        SessionHooks::Point::SignedIn, QStringLiteral("callSignedIn"), [&s]() -> QCoro::Task<> {
            followUser(s);
            co_return;
        });
}

} // namespace vt
