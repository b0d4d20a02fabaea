/*
 * Turns a voice URL or file path into playback through one player, created on first use, and holds
 * the URL now playing for the interface to watch. toggleNow does the work: it stops what plays,
 * publishes the new URL, gets a local file from localSourceOf, waits for the player to load it and
 * then waits for it to stop. Another tap can overtake any of these waits, so a coroutine compares
 * its own number with m_generation when it resumes and leaves if they differ.
 */
#include "core/audio/voice_player.h"

#include "core/audio/audio_error.h"
#include "core/audio/audio_settings.h"
#include "core/audio/media_playback.h"
#include "core/format/media_format.h"
#include "core/media/media_downloader.h"
#include "core/util/log.h"
#include "core/util/next_emission.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"

#include <QFileInfo>

namespace vt {

VoicePlayerNotifier::VoicePlayerNotifier(MediaDownloader& downloader, QObject* parent)
    : QObject(parent)
    , m_downloader(downloader)
{
}

VoicePlayerNotifier::~VoicePlayerNotifier()
{
    // Disconnected first, so stopping cannot run the Ended handler of an object that is being torn
    // down. The player is this object's child and is freed with it.
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
    }
}

void VoicePlayerNotifier::publish(const QString& url)
{
    // The value is stored before the signal, so a listener that reads playingUrl back sees the new
    // one.
    if (m_playingUrl != url) {
        m_playingUrl = url;
        Q_EMIT playingUrlChanged();
    }
}

void VoicePlayerNotifier::ensurePlayer()
{
    if (m_player) {
        return;
    }
    // The media module loads here, on the first voice played.
    m_player = new MediaPlayback(true, audio::silentPlayback(), this);
    connect(m_player, &MediaPlayback::statusChanged, this, [this]() {
        // After a stop the URL is already empty, so a late Ended changes nothing.
        if (m_player->status() == MediaPlayback::Status::Ended && !m_playingUrl.isEmpty()) {
            log::line(QStringLiteral("[语音] 播完：") + m_playingUrl);
            publish({});
        }
    });
}

void VoicePlayerNotifier::toggle(const QString& url)
{
    spawn(toggleNow(url), QStringLiteral("[语音]"), QStringLiteral("播放失败"));
}

void VoicePlayerNotifier::stop()
{
    m_generation++;
    publish({});
    if (m_player) {
        m_player->stop();
    }
}

QCoro::Task<> VoicePlayerNotifier::stopAsync()
{
    // During the first download there is no player yet, but the URL is set, so stop() still runs
    // and outdates that start.
    if (m_playingUrl.isEmpty() && !m_player) {
        co_return;
    }
    // The player has stopped when stop() returns.
    stop();
}

QCoro::Task<QString> VoicePlayerNotifier::localSourceOf(QString url)
{
    if (MediaDownloader::isWebUrl(url)) {
        // Built before the await: GCC 12 mishandles temporaries inside a co_await.
        const QString fileName = format::fileNameFromUrl(url, QStringLiteral("voice.m4a"));
        co_return co_await m_downloader.fetch(url, fileName);
    }
    // Besides web addresses only local files: a "file://" URL or an absolute path.
    QString local;
    if (url.startsWith(QStringLiteral("file://"))) {
        local = format::localFilePathOf(url);
    } else if (url.startsWith(u'/')) {
        local = url;
    } else {
        throw AudioError(QStringLiteral("不支持的地址：%1").arg(url));
    }
    if (!QFileInfo(local).isFile()) {
        throw AudioError(QStringLiteral("文件不存在：%1").arg(local));
    }
    co_return local;
}

QCoro::Task<> VoicePlayerNotifier::toggleAsync(QString url)
{
    return plainTask(toggleNow(std::move(url)));
}

OwnedTask<> VoicePlayerNotifier::toggleNow(QString url)
{
    if (url.isEmpty()) {
        co_return;
    }
    if (url == m_playingUrl) {
        co_await stopAsync();
        co_return;
    }
    co_await stopAsync();
    // The first start takes 1. Tapping another message makes stop() move on to 2 and the new start
    // take 3, so the first coroutine finds 3 instead of 1 and leaves.
    const quint64 generation = ++m_generation;
    // Published before the download, so a second tap on the same message while it loads stops it.
    publish(url);
    const auto current = [&]() { return m_generation == generation; };
    try {
        const QString local = co_await localSourceOf(url);
        if (!current()) {
            co_return;
        }
        ensurePlayer();
        MediaPlayback* player = m_player;
        player->setSource(local);
        while (current() && !player->hasError()
            && (player->status() == MediaPlayback::Status::Loading
                || player->status() == MediaPlayback::Status::NoMedia)) {
            co_await nextEmission(player, &MediaPlayback::statusChanged);
        }
        if (!current()) {
            co_return;
        }
        if (player->hasError() || player->status() == MediaPlayback::Status::Invalid) {
            throw AudioError(
                player->errorText().isEmpty() ? QStringLiteral("无法播放") : player->errorText());
        }
        log::line(QStringLiteral("[语音] 开始播放：%1（时长 %2ms）")
                      .arg(url)
                      .arg(std::max<qint64>(player->durationMs(), 0)));
        player->play();
        while (current() && player->state() != MediaPlayback::State::Stopped) {
            co_await nextEmission(player, &MediaPlayback::stateChanged);
        }
        // A normal end needs nothing here: the Ended handler set in ensurePlayer clears the URL.
        if (current() && player->hasError()) {
            throw AudioError(player->errorText());
        }
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[语音] 播放失败：") + QString::fromUtf8(e.what()));
        // The failure is logged and not thrown on. The URL is cleared only while it still belongs
        // to this start; otherwise a newer playback would lose its mark.
        if (m_generation == generation && m_playingUrl == url) {
            publish({});
        }
    }
}

} // namespace vt
