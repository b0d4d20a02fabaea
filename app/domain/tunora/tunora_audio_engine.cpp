#include "domain/tunora/tunora_audio_engine.h"

#include "core/audio/audio_error.h"
#include "core/audio/audio_settings.h"
#include "core/audio/media_playback.h"
#include "core/format/media_format.h"
#include "core/media/media_downloader.h"
#include "core/media/media_error.h"
#include "core/util/next_emission.h"

#include <QFileInfo>
#include <QPointer>

namespace vt {

MediaTunoraEngine::MediaTunoraEngine(MediaDownloader& downloader, qint64 maxBytes, QObject* parent)
    : TunoraAudioEngine(parent)
    , m_downloader(downloader)
    , m_maxBytes(maxBytes)
{
}

MediaTunoraEngine::~MediaTunoraEngine()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
    }
}

void MediaTunoraEngine::ensurePlayer()
{
    if (m_player) {
        return;
    }
    // The media module loads here, with the first song.
    m_player = new MediaPlayback(true, audio::silentPlayback(), this);
    connect(m_player, &MediaPlayback::positionChanged, this,
        [this]() { Q_EMIT positionChanged(m_player->positionMs()); });
    connect(m_player, &MediaPlayback::durationChanged, this, [this]() {
        const qint64 ms = m_player->durationMs();
        Q_EMIT durationChanged(ms > 0 ? ms : -1);
    });
    connect(m_player, &MediaPlayback::stateChanged, this, [this]() {
        // A new source stops the player until it has loaded: the song is changing, not
        // pausing, and the music goes on as playing meanwhile.
        if (m_loading != 0 && m_loading == m_source
            && m_player->state() == MediaPlayback::State::Stopped) {
            return;
        }
        Q_EMIT playerStateChanged(m_player->state() == MediaPlayback::State::Playing, false);
    });
    connect(m_player, &MediaPlayback::statusChanged, this, [this]() {
        const bool ended = m_player->status() == MediaPlayback::Status::Ended;
        if (ended && !m_ended) {
            m_ended = true;
            Q_EMIT playerStateChanged(false, true);
        }
        m_ended = ended;
    });
}

QCoro::Task<std::optional<qint64>> MediaTunoraEngine::setFile(QString path)
{
    if (!QFileInfo(path).isFile()) {
        throw AudioError(QStringLiteral("文件不存在：%1").arg(path));
    }
    ensurePlayer();
    const quint64 source = ++m_source;
    m_fetching.reset();
    // A plain task, as in setUrl: the player waits on it and reads a failure both when
    // another song took over and when the engine went meanwhile.
    QPointer<MediaTunoraEngine> self(this);
    MediaPlayback* player = m_player;
    m_ended = false;
    m_loading = source;
    player->setSource(path);
    while (self && m_source == source && !player->hasError()
        && (player->status() == MediaPlayback::Status::Loading
            || player->status() == MediaPlayback::Status::NoMedia)) {
        co_await nextEmission(player, &MediaPlayback::statusChanged);
    }
    if (!self || m_source != source) {
        throw AudioError(QStringLiteral("已换了别的歌"));
    }
    m_loading = 0;
    if (player->hasError() || player->status() == MediaPlayback::Status::Invalid) {
        throw AudioError(
            player->errorText().isEmpty() ? QStringLiteral("无法播放") : player->errorText());
    }
    const qint64 ms = player->durationMs();
    co_return ms > 0 ? std::optional<qint64>(ms) : std::nullopt;
}

QCoro::Task<std::optional<qint64>> MediaTunoraEngine::setUrl(QString url)
{
    const quint64 source = ++m_source;
    QPointer<MediaTunoraEngine> self(this);
    // A card's address may come from anyone: a song has the download's cap, and the fetch
    // of a song no longer wanted stops instead of running on into the cache.
    m_fetching = std::make_unique<QObject>();
    MediaFetchOptions options;
    options.maxBytes = m_maxBytes;
    options.stopWith = m_fetching.get();
    // Built before the await: GCC 12 mishandles temporaries inside a co_await.
    const QString fileName = format::fileNameFromUrl(url, QStringLiteral("song.mp3"));
    QCoro::Task<QString> fetch = m_downloader.fetch(url, fileName, options);
    QString local;
    try {
        local = co_await std::move(fetch);
    } catch (const MediaError&) {
        if (self && m_source == source) {
            throw;
        }
    }
    if (!self || m_source != source) {
        throw AudioError(QStringLiteral("已换了别的歌"));
    }
    co_return co_await setFile(local);
}

QCoro::Task<> MediaTunoraEngine::play()
{
    if (m_player) {
        m_player->play();
    }
    co_return;
}

QCoro::Task<> MediaTunoraEngine::pause()
{
    if (m_player) {
        m_player->pause();
    }
    co_return;
}

QCoro::Task<> MediaTunoraEngine::seek(qint64 ms)
{
    if (m_player) {
        m_player->setPosition(ms);
    }
    co_return;
}

} // namespace vt
