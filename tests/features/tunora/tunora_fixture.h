#pragma once

// Alice's composed engine with the music service on the demo backend's music plane. The
// player plays through an engine that plays nothing (sources load at once, the test sends
// the events), so the pages' transport is seen exactly; everything else is the app's own.
#include "signed_in_fixture.h"
#include "waits.h"

#include "core/audio/voice_player.h"
#include "core/net/network_access.h"
#include "core/platform/platform_adapters.h"
#include "core/platform/system_media_session.h"
#include "core/util/service_container.h"
#include "data/repo/tunora_repository.h"
#include "data/tunora/tunora_store.h"
#include "domain/tunora/tunora_audio_engine.h"
#include "domain/tunora/tunora_downloads.h"
#include "domain/tunora/tunora_player.h"

#include <QHash>
#include <QNetworkReply>
#include <QPointer>

namespace vt::test {

class SilentEngine final : public TunoraAudioEngine {
    Q_OBJECT
public:
    QStringList calls; // play, pause, seek:<ms>
    qint64 durationMs = 200'000;

    QCoro::Task<std::optional<qint64>> setFile(QString) override { co_return durationMs; }
    QCoro::Task<std::optional<qint64>> setUrl(QString) override { co_return durationMs; }
    QCoro::Task<> play() override
    {
        calls << QStringLiteral("play");
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls << QStringLiteral("pause");
        co_return;
    }
    QCoro::Task<> seek(qint64 ms) override
    {
        calls << QStringLiteral("seek:%1").arg(ms);
        co_return;
    }
    void position(qint64 ms) { Q_EMIT positionChanged(ms); }
};

struct TunoraFixture : ComposedFixture {
    QPointer<SilentEngine> engine;
    qint64 nextDuration = 200'000;

    TunoraFixture()
        : ComposedFixture([](ComposedFixture& f) {
            qputenv("VANTORELL_TUNORA_URL", f.demo.loopback().apiBase().toUtf8());
        })
    {
        // Downloads in the test's own folder, not the user's documents.
        container->factory<TunoraDownloadsService>([this](ServiceContainer& c) {
            return std::make_unique<TunoraDownloadsService>(TunoraDownloadsService::Services {
                c.get<TunoraStore>(), c.get<TunoraRepository>(), c.get<NetworkAccess>().manager(),
                c.get<Clock>(), dir.filePath(QStringLiteral("Documents/tunora")) });
        });
        // The app's player, on the silent engine.
        container->factory<TunoraPlayerService>([this](ServiceContainer& c) {
            return std::make_unique<TunoraPlayerService>(
                TunoraPlayerService::Services { c.get<TunoraRepository>(),
                    c.get<TunoraDownloadsService>(), c.get<VoicePlayerNotifier>(),
                    c.get<SystemMediaSession>(), c.get<AudioSessionConfigurator>(), c.get<Clock>(),
                    [this] {
                        auto made = std::make_unique<SilentEngine>();
                        made->durationMs = nextDuration;
                        engine = made.get();
                        return made;
                    },
                    nullptr });
        });
    }

    [[nodiscard]] TunoraPlayerService& player() { return container->get<TunoraPlayerService>(); }
    [[nodiscard]] TunoraRepository& repository() { return container->get<TunoraRepository>(); }
    [[nodiscard]] DemoMusic& music() { return demo.music(); }
    [[nodiscard]] TunoraSong song(qint64 id) { return TunoraSong::fromJson(music().songJson(id)); }
    [[nodiscard]] int musicRequests(const char* path) { return requests(path); }

    // Replies the engine's network has finished, by path, from the first call on: a late
    // answer has reached the client once its count moves.
    [[nodiscard]] int finishedReplies(const QString& path)
    {
        if (!m_watchingReplies) {
            m_watchingReplies = true;
            QObject::connect(&container->get<NetworkAccess>().manager(),
                &QNetworkAccessManager::finished, &m_replyWatch,
                [this](QNetworkReply* reply) { ++m_finished[reply->url().path()]; });
        }
        return m_finished.value(path);
    }

private:
    QObject m_replyWatch;
    QHash<QString, int> m_finished;
    bool m_watchingReplies = false;
};

} // namespace vt::test
