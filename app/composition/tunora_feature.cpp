/*
 * Sets up the music feature: its services, its pages, and the start-up steps that tie it to voice
 * messages, the system's media controls and notification taps. The services form a chain over
 * TunoraStore, from client and API through the repository to the player, and that store can be
 * made only once the preferences are open. A start-up step therefore makes the store early, and a
 * later one makes the audio handler, which the player picks up if it exists. The pages take their
 * services from the container they are opened with, so they share one player and its state.
 */
#include "composition/composition.h"
#include "composition/features.h"

#include "core/audio/voice_player.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_downloader.h"
#include "core/net/network_access.h"
#include "core/notify/notice_bus.h"
#include "core/platform/platform_adapters.h"
#include "core/platform/system_media_session.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "data/repo/tunora_home_repository.h"
#include "data/repo/tunora_repository.h"
#include "data/store/session_store.h"
#include "data/tunora/tunora_api.h"
#include "data/tunora/tunora_client.h"
#include "data/tunora/tunora_store.h"
#include "domain/chat/message_sender.h"
#include "domain/tunora/music_card_player.h"
#include "domain/tunora/tunora_audio_engine.h"
#include "domain/tunora/tunora_audio_handler.h"
#include "domain/tunora/tunora_downloads.h"
#include "domain/tunora/tunora_player.h"
#include "features/chat/forward_picker.h"
#include "features/tunora/tunora_detail_controller.h"
#include "features/tunora/tunora_downloads_page_controller.h"
#include "features/tunora/tunora_home_page_controller.h"
#include "features/tunora/tunora_player_page_controller.h"
#include "features/tunora/tunora_player_view.h"
#include "features/tunora/tunora_search_controller.h"

#include <QPointer>
#include <QStandardPaths>

namespace vt {

// Kept apart from registerTunoraFeature() and needs no Composition. A container given just these
// services can play music but has no audio handler, as that factory is added by the feature.
void registerTunoraServices(ServiceContainer& services)
{
    // The store refuses to be made before the preference store is open, and everything of
    // the music service is made after it.
    services.factory<TunoraStore>([](ServiceContainer& c) {
        return std::make_unique<TunoraStore>(c.get<CredentialStore>(), c.get<Clock>());
    });
    // The client does not take the store as an argument; asking for it first enforces the order.
    // If the store cannot be made yet, its exception stops the client from being built too, and
    // with it the API and the repository above.
    services.factory<TunoraClient>([](ServiceContainer& c) {
        (void)c.get<TunoraStore>();
        return std::make_unique<TunoraClient>(
            TunoraClient::configuredBaseUrl(), c.get<NetworkAccess>().manager(), c.get<Clock>());
    });
    services.factory<TunoraApi>(
        [](ServiceContainer& c) { return std::make_unique<TunoraApi>(c.get<TunoraClient>()); });
    services.factory<TunoraRepository>([](ServiceContainer& c) {
        return std::make_unique<TunoraRepository>(
            c.get<TunoraApi>(), c.get<TunoraClient>(), c.get<TunoraStore>());
    });
    services.factory<TunoraDownloadsService>([](ServiceContainer& c) {
        const QString documents
            = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The values are matched to the struct's members by position, so their order has to follow
        // its declaration. The last one is the music folder, derived from the user's documents
        // location.
        return std::make_unique<TunoraDownloadsService>(
            TunoraDownloadsService::Services { c.get<TunoraStore>(), c.get<TunoraRepository>(),
                c.get<NetworkAccess>().manager(), c.get<Clock>(), tunoraMusicFolder(documents) });
    });
    // has() looks for a handler that has already been made and does not build one. The answer is
    // fixed when the player is constructed: a handler made afterwards would not reach it, which is
    // why the handler is created during start-up.
    services.factory<TunoraPlayerService>([](ServiceContainer& c) {
        // The background media service is the main window's only.
        TunoraAudioHandler* handler
            = c.has<TunoraAudioHandler>() ? &c.get<TunoraAudioHandler>() : nullptr;
        MediaDownloader& downloader = c.get<MediaDownloader>();
        // The lambda makes a new audio engine on each call, and the player owns what it gets. The
        // downloader is resolved beforehand and held by reference, so the engines share one.
        return std::make_unique<TunoraPlayerService>(TunoraPlayerService::Services {
            c.get<TunoraRepository>(), c.get<TunoraDownloadsService>(),
            c.get<VoicePlayerNotifier>(), c.get<SystemMediaSession>(),
            c.get<AudioSessionConfigurator>(), c.get<Clock>(),
            [&downloader] { return std::make_unique<MediaTunoraEngine>(downloader); }, handler });
    });
    // ChatCardOpener uses this registration to decide that music cards can be played, and fetches
    // the player through it.
    services.factory<MusicCardPlayer>([](ServiceContainer& c) {
        // A card that plays opens the full player.
        AppRouter& router = c.get<AppRouter>();
        return std::make_unique<MusicCardPlayer>(c.get<TunoraPlayerService>(),
            c.get<TunoraRepository>(), c.get<NoticeBus>(), c.get<AppI18n>(),
            [&router] { openTunoraPlayer(router); });
    });
    services.factory<TunoraPlayerView>([](ServiceContainer& c) {
        return std::make_unique<TunoraPlayerView>(c.get<TunoraPlayerService>(), c.get<AppRouter>());
    });
    services.factory<TunoraHomeRepository>([](ServiceContainer& c) {
        return std::make_unique<TunoraHomeRepository>(
            c.get<TunoraApi>(), c.get<TunoraRepository>());
    });
}

// Pushes the player page unless it is already the current route, so a second request does not
// stack another copy: from /tunora/index it pushes, from /tunora/player it does nothing.
void openTunoraPlayer(Router& router)
{
    const QString player = QStringLiteral("/tunora/player");
    if (router.path() != player) {
        router.push(player);
    }
}

// The controller factories run when a page opens and use the container passed to them, not one
// captured here. Each returns a new controller as a plain pointer, so ownership passes to the
// caller.
void registerTunoraPages(Composition& app)
{
    app.page(QStringLiteral("/tunora/index"), Composition::qml("Tunora", "TunoraHomePage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            return new TunoraHomePageController({ c.get<TunoraHomeRepository>(),
                c.get<TunoraPlayerView>(), c.get<TunoraRepository>(), c.get<AppRouter>() });
        });
    app.page(QStringLiteral("/tunora/search"), Composition::qml("Tunora", "TunoraSearchPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            return new TunoraSearchController({ c.get<TunoraRepository>(),
                c.get<TunoraPlayerView>(), c.get<AppRouter>(), c.get<AppI18n>(), c.get<Clock>() });
        });
    // The three detail pages: one controller, the kind and the route's id argument as data.
    struct DetailRoute {
        QString path;
        TunoraDetailKind kind;
        QString idArgument;
    };
    const QList<DetailRoute> details {
        { QStringLiteral("/tunora/sheet"), TunoraDetailKind::sheet, QStringLiteral("sheetId") },
        { QStringLiteral("/tunora/singer"), TunoraDetailKind::singer, QStringLiteral("singerId") },
        { QStringLiteral("/tunora/album"), TunoraDetailKind::album, QStringLiteral("albumId") },
    };
    for (const DetailRoute& route : details) {
        // The route is captured by value because both the loop variable and the list are gone by
        // the time a page opens.
        app.page(route.path, Composition::qml("Tunora", "TunoraDetailPage"),
            [route](ServiceContainer& c, const QVariantMap& args) -> QObject* {
                // The id comes from the argument named by the route: for /tunora/sheet, a sheetId
                // of "42" gives 42. A missing or non-numeric argument gives 0, as QVariant
                // converts it without an error.
                return new TunoraDetailController(
                    { c.get<TunoraRepository>(), c.get<TunoraPlayerView>(), c.get<AppRouter>(),
                        c.get<AppI18n>() },
                    route.kind, args.value(route.idArgument).toLongLong());
            });
    }
    app.page(QStringLiteral("/tunora/player"), Composition::qml("Tunora", "TunoraPlayerPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            TunoraPlayerPageController::Services s { c.get<TunoraPlayerView>(),
                c.get<TunoraDownloadsService>(), c.get<TunoraRepository>(), c.get<AppI18n>(),
                c.get<NoticeBus>(), c.get<AppRouter>() };
            // Sharing reaches the chats: only where a session runs (the main window).
            if (c.has<SessionStore>() && c.hasFactory<MessageSender>()) {
                // The two tests differ: the session store must already have been made, while for
                // the sender a registration is enough and get() builds it here. When either test
                // fails, the sharing members keep their defaults and the page opens without them.
                s.sender = &c.get<MessageSender>();
                s.session = &c.get<SessionStore>();
                ForwardPicker* picker = &c.get<ForwardPicker>();
                s.pickTargets
                    = [picker](QQuickItem* context) { return picker->show(context, QString()); };
            }
            return new TunoraPlayerPageController(std::move(s));
        });
    app.page(QStringLiteral("/tunora/downloads"), Composition::qml("Tunora", "TunoraDownloadsPage"),
        [](ServiceContainer& c, const QVariantMap&) -> QObject* {
            return new TunoraDownloadsPageController(
                { c.get<TunoraDownloadsService>(), c.get<TunoraPlayerView>(), c.get<Dialogs>(),
                    c.get<NoticeBus>(), c.get<AppI18n>(), c.get<AppRouter>() });
        });
}

// Registers the services first, then the pages and the start-up steps that use them. The steps are
// spread over three stages: the store in Preferences, the audio handler in Stores, and the signal
// connections in Running.
void registerTunoraFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    registerTunoraServices(s);
    registerTunoraPages(app);
    // The music store is ready once the preferences are: made here, before anything of the
    // music feature reads it.
    app.onStartup(
        StartupHooks::Stage::Preferences, QStringLiteral("tunoraStore"), [&s]() -> QCoro::Task<> {
            (void)s.get<TunoraStore>();
            // Makes the lambda a coroutine; without it the body would return no task for the
            // start-up to await.
            co_return;
        });
    // The background media service: on this desktop its lyric line goes to the window's
    // entry in the media controls.
    s.factory<TunoraAudioHandler>([](ServiceContainer& c) {
        // Passing on a lyric line returns a task, and spawn() starts it so that the handler need
        // not wait. The session is held by reference and must outlast the handler.
        SystemMediaSession& session = c.get<SystemMediaSession>();
        return std::make_unique<TunoraAudioHandler>([&session](const QString& line) {
            spawn(session.lyric(line), QStringLiteral("[Tunora]"));
        });
    });
    app.onStartup(
        StartupHooks::Stage::Stores, QStringLiteral("tunoraAudioService"), [&s]() -> QCoro::Task<> {
            // A failure here must not stop start-up. With no handler made, the has() test in the
            // TunoraPlayerService factory gives nullptr and the player is built without one.
            // Exceptions that do not derive from std::exception are not caught.
            try {
                (void)s.get<TunoraAudioHandler>();
                log::line(QStringLiteral("[Tunora] 媒体会话就绪"));
            } catch (const std::exception& e) {
                log::line(
                    QStringLiteral("[Tunora] 媒体会话起不来（不影响播放，只是没有通知栏那份）：")
                    + QString::fromUtf8(e.what()));
            }
            co_return;
        });
    // A voice message that starts playing pauses the music: the two never play at once.
    app.onStartup(
        StartupHooks::Stage::Running, QStringLiteral("tunoraVoiceGuard"), [&s]() -> QCoro::Task<> {
            QPointer<ServiceContainer> container(&s);
            VoicePlayerNotifier& voice = s.get<VoicePlayerNotifier>();
            // The notifier is both sender and context object, so the connection ends with it and
            // the captured reference is not used after its destruction. The container is watched
            // by a QPointer because it can go first.
            QObject::connect(
                &voice, &VoicePlayerNotifier::playingUrlChanged, &voice, [container, &voice]() {
                    // An empty URL means that no voice message is playing, so there is nothing to
                    // pause for. has() keeps a voice message from building the whole music player
                    // just to pause it; with no player made, no music can be playing through it.
                    if (!container || voice.playingUrl().isEmpty()
                        || !container->has<TunoraPlayerService>()) {
                        return;
                    }
                    TunoraPlayerService& player = container->get<TunoraPlayerService>();
                    // A slot cannot await the task that pause() returns, so it is handed to
                    // spawn().
                    spawn(player.pause(), QStringLiteral("[Tunora]"));
                });
            co_return;
        });
    // A tap on the media player's system notification opens the player page once.
    app.onStartup(StartupHooks::Stage::Running, QStringLiteral("mediaNotificationTaps"),
        [&s]() -> QCoro::Task<> {
            QPointer<ServiceContainer> container(&s);
            StartupHooks& hooks = s.get<StartupHooks>();
            // The hooks object is the context, which ends the connection when it is destroyed. The
            // router is looked up at the time of the tap, not when the step runs.
            QObject::connect(
                &hooks, &StartupHooks::mediaNotificationTapped, &hooks, [container](bool open) {
                    // The signal also arrives with false, which asks for no page, and a tap may
                    // come once the container is gone; both are ignored.
                    if (!open || !container) {
                        return;
                    }
                    const QString player = QStringLiteral("/tunora/player");
                    AppRouter& router = container->get<AppRouter>();
                    // The same test as in openTunoraPlayer(): a tap while the player page is
                    // showing leaves the route as it is.
                    if (router.path() != player) {
                        router.push(player);
                    }
                });
            co_return;
        });
}

} // namespace vt
