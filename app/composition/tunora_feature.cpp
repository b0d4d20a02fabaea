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
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "data/tunora/tunora_api.h"
#include "data/tunora/tunora_client.h"
#include "data/tunora/tunora_store.h"
#include "domain/tunora/music_card_player.h"
#include "domain/tunora/tunora_audio_engine.h"
#include "domain/tunora/tunora_audio_handler.h"
#include "domain/tunora/tunora_downloads.h"
#include "domain/tunora/tunora_player.h"
#include "domain/tunora/tunora_repository.h"

#include <QPointer>
#include <QStandardPaths>

namespace vt {

void registerTunoraServices(ServiceContainer& services)
{
    // The store refuses to be made before the preference store is open, and everything of
    // the music service is made after it.
    services.factory<TunoraStore>([](ServiceContainer& c) {
        return std::make_unique<TunoraStore>(c.get<CredentialStore>(), c.get<Clock>());
    });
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
    services.factory<TunoraDownloadsNotifier>([](ServiceContainer& c) {
        const QString documents
            = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return std::make_unique<TunoraDownloadsNotifier>(
            TunoraDownloadsNotifier::Services { c.get<TunoraStore>(), c.get<TunoraRepository>(),
                c.get<NetworkAccess>().manager(), c.get<Clock>(), tunoraMusicFolder(documents) });
    });
    services.factory<TunoraPlayerNotifier>([](ServiceContainer& c) {
        // The background media service is the main window's only.
        TunoraAudioHandler* handler
            = c.has<TunoraAudioHandler>() ? &c.get<TunoraAudioHandler>() : nullptr;
        MediaDownloader& downloader = c.get<MediaDownloader>();
        return std::make_unique<TunoraPlayerNotifier>(TunoraPlayerNotifier::Services {
            c.get<TunoraRepository>(), c.get<TunoraDownloadsNotifier>(),
            c.get<VoicePlayerNotifier>(), c.get<SystemMediaSession>(),
            c.get<AudioSessionConfigurator>(), c.get<Clock>(),
            [&downloader] { return std::make_unique<MediaTunoraEngine>(downloader); }, handler });
    });
    services.factory<MusicCardPlayer>([](ServiceContainer& c) {
        return std::make_unique<MusicCardPlayer>(c.get<TunoraPlayerNotifier>(),
            c.get<TunoraRepository>(), c.get<NoticeBus>(), c.get<AppI18n>());
    });
}

void registerTunoraFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    registerTunoraServices(s);
    // The music store is ready once the preferences are: made here, before anything of the
    // music feature reads it.
    app.onStartup(
        StartupHooks::Stage::Preferences, QStringLiteral("tunoraStore"), [&s]() -> QCoro::Task<> {
            (void)s.get<TunoraStore>();
            co_return;
        });
    // The background media service: on this desktop its lyric line goes to the window's
    // entry in the media controls.
    s.factory<TunoraAudioHandler>([](ServiceContainer& c) {
        SystemMediaSession& session = c.get<SystemMediaSession>();
        return std::make_unique<TunoraAudioHandler>([&session](const QString& line) {
            spawn(&session, session.lyric(line), QStringLiteral("[Tunora]"));
        });
    });
    app.onStartup(
        StartupHooks::Stage::Stores, QStringLiteral("tunoraAudioService"), [&s]() -> QCoro::Task<> {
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
            QObject::connect(
                &voice, &VoicePlayerNotifier::playingUrlChanged, &voice, [container, &voice]() {
                    if (!container || voice.playingUrl().isEmpty()
                        || !container->has<TunoraPlayerNotifier>()) {
                        return;
                    }
                    TunoraPlayerNotifier& player = container->get<TunoraPlayerNotifier>();
                    spawn(&player, player.pause(), QStringLiteral("[Tunora]"));
                });
            co_return;
        });
    // A tap on the media player's system notification opens the player page once.
    app.onStartup(StartupHooks::Stage::Running, QStringLiteral("mediaNotificationTaps"),
        [&s]() -> QCoro::Task<> {
            QPointer<ServiceContainer> container(&s);
            StartupHooks& hooks = s.get<StartupHooks>();
            QObject::connect(
                &hooks, &StartupHooks::mediaNotificationTapped, &hooks, [container](bool open) {
                    if (!open || !container) {
                        return;
                    }
                    const QString player = QStringLiteral("/tunora/player");
                    AppRouter& router = container->get<AppRouter>();
                    if (router.path() != player) {
                        router.push(player);
                    }
                });
            co_return;
        });
}

} // namespace vt
