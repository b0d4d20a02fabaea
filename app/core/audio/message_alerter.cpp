#include "core/audio/message_alerter.h"

#include "core/audio/audio_error.h"
#include "core/audio/audio_settings.h"
#include "core/audio/media_playback.h"
#include "core/config/app_config.h"
#include "core/media/media_downloader.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/next_emission.h"

#include <QPointer>

namespace vt {

RemoteSoundAlerter::RemoteSoundAlerter(
    QString soundUrl, MediaDownloader& downloader, Clock& clock, QObject* parent)
    : MessageAlerter(parent)
    , m_soundUrl(std::move(soundUrl))
    , m_downloader(downloader)
    , m_clock(clock)
    , m_limit(clock.createTimer())
{
    m_limit->setSingleShot(true);
    connect(m_limit.get(), &ClockTimer::timeout, this, [this]() { endSound(); });
}

RemoteSoundAlerter::~RemoteSoundAlerter()
{
    dispose();
}

void RemoteSoundAlerter::dispose()
{
    ++m_generation;
    m_limit->stop();
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        delete m_player;
        m_player = nullptr;
    }
    setPlaying(false);
}

void RemoteSoundAlerter::setPlaying(bool playing)
{
    if (m_playing != playing) {
        m_playing = playing;
        Q_EMIT playingChanged();
    }
}

void RemoteSoundAlerter::endSound()
{
    // Whatever still belongs to the sound that ends here is dropped.
    ++m_generation;
    m_limit->stop();
    if (m_player && m_player->state() != MediaPlayback::State::Stopped) {
        m_player->stop();
    }
    setPlaying(false);
}

QCoro::Task<> RemoteSoundAlerter::alert(bool vibrate, bool sound)
{
    // No haptic feedback on the desktop: `vibrate` has nothing to drive here.
    Q_UNUSED(vibrate);
    if (!sound || m_playing) {
        co_return;
    }
    const quint64 generation = ++m_generation;
    setPlaying(true);
    m_limit->start(kSoundLimitMs);
    QPointer<RemoteSoundAlerter> self(this);
    try {
        co_await playSound(generation);
    } catch (const std::exception& e) {
        if (self) {
            log::warn(u"[提醒]", u"提示音播放失败", QString::fromUtf8(e.what()));
        }
    }
    if (self && m_generation == generation) {
        endSound();
    }
}

QCoro::Task<> RemoteSoundAlerter::playSound(quint64 generation)
{
    QPointer<RemoteSoundAlerter> self(this);
    const auto current = [&]() { return self && m_generation == generation; };
    const QString local = co_await m_downloader.fetch(m_soundUrl, QStringLiteral("notify.mp3"));
    if (!current()) {
        co_return;
    }
    if (!m_player) {
        // The media module loads here, on the first sound.
        m_player = new MediaPlayback(true, audio::silentPlayback(), this);
        // Any stop clears the mark: the end, an error, someone else's stop.
        connect(m_player, &MediaPlayback::stateChanged, this, [this]() {
            if (m_player->state() == MediaPlayback::State::Stopped && m_playing) {
                endSound();
            }
        });
        connect(m_player, &MediaPlayback::errorOccurred, this, [this]() {
            if (m_playing) {
                endSound();
            }
        });
    }
    QPointer<MediaPlayback> player = m_player;
    player->setSource(local);
    player->play();
    while (current() && player && player->state() != MediaPlayback::State::Stopped
        && !player->hasError()) {
        co_await nextEmission(player.data(), &MediaPlayback::stateChanged);
    }
    if (player && player->hasError()) {
        throw AudioError(player->errorText());
    }
}

} // namespace vt
