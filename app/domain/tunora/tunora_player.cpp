/*
 * Plays a queue of songs and folds commands, media buttons and engine signals into one published
 * state. playSong and playQueue filter the queue and lead to startCurrent, which loads the song
 * through startEngine; the engine's signals then bring back position, duration and completion, and
 * completion calls next. Loading waits, so each start takes a number from m_generation and
 * compares it afterwards to see whether a newer start took over. m_clockStartMs marks a span of
 * play time, which reportElapsed turns into a report on a pause or a step through the queue.
 */
#include "domain/tunora/tunora_player.h"

#include "core/audio/voice_player.h"
#include "core/platform/platform_adapters.h"
#include "core/platform/system_media_session.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/tunora_repository.h"
#include "data/tunora/tunora_download.h"
#include "domain/tunora/tunora_audio_engine.h"
#include "domain/tunora/tunora_audio_handler.h"
#include "domain/tunora/tunora_downloads.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>

namespace vt {

namespace {
const QString kTag = QStringLiteral("[Tunora]");

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// Starts the engine: its own step, bound to it.
OwnedTask<> playOn(TunoraAudioEngine* engine)
{
    co_await engine->play();
}
} // namespace

std::optional<TunoraSong> TunoraPlayerState::current() const
{
    // The song is returned as a copy, so a coroutine can keep using it after the queue has been
    // replaced.
    return hasSong() ? std::optional<TunoraSong>(queue.at(index)) : std::nullopt;
}

double TunoraPlayerState::progress() const
{
    // Guards the division while the duration is unknown. Otherwise 30000 of 120000 ms gives 0.25,
    // and a position past the end is held at 1.0.
    if (durationMs < 1) {
        return 0;
    }
    return std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
}

QString TunoraPlayerState::debugText() const
{
    const std::optional<TunoraSong> song = current();
    return QStringLiteral("TunoraPlayerState(%1, index: %2, playing: %3)")
        .arg(song ? song->songName : QString())
        .arg(index)
        .arg(playing ? QStringLiteral("true") : QStringLiteral("false"));
}

TunoraPlayerService::TunoraPlayerService(Services services, QObject* parent)
    : QObject(parent)
    , m_repository(services.repository)
    , m_downloads(services.downloads)
    , m_voice(services.voice)
    , m_session(services.session)
    , m_audioSession(services.audioSession)
    , m_clock(services.clock)
    , m_makeEngine(std::move(services.makeEngine))
    , m_handler(services.handler)
    , m_random(std::move(services.random))
{
    bindMediaSession();
}

TunoraPlayerService::~TunoraPlayerService()
{
    // With the clock cleared, a reportElapsed reached during teardown sends nothing. The engine
    // then goes while the other members still exist.
    m_clockStartMs.reset();
    m_engine.reset();
}

bool TunoraPlayerService::isPlayable(const TunoraSong& song) const
{
    // Has to agree with startEngine, which plays a non-empty download path first and the address
    // otherwise. A downloaded song therefore stays playable without a web address.
    if (isTunoraWebAddress(song.audioLink)) {
        return true;
    }
    const std::optional<QString> path = m_downloads.state().pathOf(song.songId);
    return path && !path->isEmpty();
}

void TunoraPlayerService::publish(TunoraPlayerState next)
{
    if (next == m_state) {
        return;
    }
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

OwnedTask<> TunoraPlayerService::playSong(
    TunoraSong song, std::optional<QList<TunoraSong>> queue, QString source)
{
    // playQueue drops unplayable songs, so the start index has to count playable ones. For a queue
    // of A (unplayable), B and C with C chosen, kept is 1 when C is reached, and C is at 1 in the
    // filtered queue B, C. A song that is not found, or is not playable, leaves the start at 0.
    const QList<TunoraSong> list = queue ? *queue : QList<TunoraSong> { song };
    int start = 0;
    int kept = 0;
    for (const TunoraSong& s : list) {
        if (!isPlayable(s)) {
            continue;
        }
        if (s.songId == song.songId) {
            start = kept;
            break;
        }
        ++kept;
    }
    co_await playQueue(list, std::move(source), start);
}

OwnedTask<> TunoraPlayerService::playQueue(QList<TunoraSong> songs, QString source, int startIndex)
{
    QList<TunoraSong> kept;
    for (const TunoraSong& s : songs) {
        if (isPlayable(s)) {
            kept.append(s);
        }
    }
    // Returns before the voice message is stopped or the state touched, so a queue with nothing to
    // play leaves current playback alone.
    if (kept.isEmpty()) {
        co_return;
    }
    // A failure to stop the voice message is logged and the music starts regardless.
    try {
        co_await m_voice.stopAsync();
    } catch (const std::exception& e) {
        log::line(kTag + QStringLiteral(" 停语音失败：") + errorText(e));
    }
    TunoraPlayerState next = m_state;
    // The index is set before kept is moved away, because it needs the size. With 3 songs a start
    // of 5 becomes 2 and a start of -1 becomes 0.
    next.index = std::clamp(startIndex, 0, int(kept.size()) - 1);
    next.queue = std::move(kept);
    next.source = std::move(source);
    publish(std::move(next));
    co_await startCurrent();
}

void TunoraPlayerService::ensureEngine()
{
    // The engine is made at the first start and reused for later songs, so its signals are
    // connected once. Until then m_engine is null, which the other commands test for.
    if (m_engine) {
        return;
    }
    m_engine = m_makeEngine();
    TunoraAudioEngine* engine = m_engine.get();
    connect(engine, &TunoraAudioEngine::positionChanged, this, &TunoraPlayerService::onPosition);
    connect(engine, &TunoraAudioEngine::durationChanged, this, &TunoraPlayerService::onDuration);
    connect(
        engine, &TunoraAudioEngine::playerStateChanged, this, &TunoraPlayerService::onPlayerState);
}

QCoro::Task<> TunoraPlayerService::openAudioSession()
{
    // The failure ends here, so callers go on to play without a configured audio session.
    try {
        co_await m_audioSession.configureForMusic();
    } catch (const std::exception& e) {
        log::line(kTag + QStringLiteral(" 音频会话没设上（不影响播放）：") + errorText(e));
    }
}

OwnedTask<> TunoraPlayerService::startCurrent()
{
    const std::optional<TunoraSong> song = m_state.current();
    if (!song) {
        co_return;
    }
    // The first start gets 1, so the initial 0 in m_pausedStart matches no start.
    const quint64 generation = ++m_generation;
    // Playing is published before the load, so a toggle or pause during loading takes the pause
    // path and reaches pauseNow, which marks this start.
    if (!m_state.playing) {
        TunoraPlayerState next = m_state;
        next.playing = true;
        publish(std::move(next));
    }
    // The old song's lyric goes at once; otherwise position updates would keep showing its lines
    // until the new lyric arrives.
    m_notificationLyric = {};
    m_lastLyricLine.clear();
    syncSession(true);
    const auto current = [&]() { return m_generation == generation; };
    try {
        co_await openAudioSession();
        if (!current()) {
            co_return;
        }
        const std::optional<qint64> duration = co_await startEngine(*song, generation);
        if (!current()) {
            co_return;
        }
        // Paused while it loaded: the song waits, paused, at its start.
        const bool play = m_pausedStart != generation;
        // Copied after the waits, so a play mode changed during loading is kept. An unknown
        // duration becomes 0, which progress() reads as no progress, until onDuration brings a
        // value.
        TunoraPlayerState next = m_state;
        next.durationMs = duration.value_or(0);
        next.positionMs = 0;
        next.playing = play;
        publish(std::move(next));
        syncSession(true);
        // The play clock starts after loading, so loading time is not reported as play time; a
        // start that ends paused leaves it to resume.
        if (play) {
            startClock();
        }
        // The lyric loads on its own, so a slow answer does not hold back the play report.
        spawn(loadNotificationLyric(*song), kTag);
        // Starting the same song twice in a row reports one play, while A, B, A reports three. The
        // id is noted before the report is sent, so a failed report is not repeated by the next
        // start of that song.
        if (song->songId > 0 && song->songId != m_lastReportedId) {
            m_lastReportedId = song->songId;
            // The report is the repository's and owed to no object of ours: it runs to its end.
            spawn(nullptr, m_repository.reportPlay(*song), kTag);
        }
    } catch (const std::exception& e) {
        if (!current()) {
            co_return; // a newer start took over
        }
        log::line(kTag + QStringLiteral(" 播放失败：") + errorText(e));
        // The queue and index stay as they are, so the song that failed remains the current one,
        // shown as not playing.
        TunoraPlayerState next = m_state;
        next.playing = false;
        publish(std::move(next));
        syncSession();
    }
}

OwnedTask<std::optional<qint64>> TunoraPlayerService::startEngine(
    TunoraSong song, quint64 generation)
{
    ensureEngine();
    TunoraAudioEngine* engine = m_engine.get();
    const std::optional<QString> path = m_downloads.state().pathOf(song.songId);
    std::optional<qint64> duration;
    // A downloaded file wins over the web address.
    if (path && !path->isEmpty()) {
        QCoro::Task<std::optional<qint64>> set = engine->setFile(*path);
        duration = co_await std::move(set);
    } else {
        QCoro::Task<std::optional<qint64>> set = engine->setUrl(song.audioLink);
        duration = co_await std::move(set);
    }
    // Tested again because the load waited: a newer start or a pause in the meantime means this
    // one must not play. Playing is spawned, so the duration is returned without waiting for it.
    if (m_generation == generation && m_pausedStart != generation) {
        spawn(playOn(engine), kTag, QStringLiteral("开始播放失败"));
    }
    co_return duration;
}

void TunoraPlayerService::onPosition(qint64 ms)
{
    // Position updates reach the state and the lyric line but not syncSession; the media controls
    // get the position with the other changes.
    TunoraPlayerState next = m_state;
    next.positionMs = ms;
    publish(std::move(next));
    pushLyricLine();
}

void TunoraPlayerService::onDuration(qint64 ms)
{
    if (ms < 0) {
        return;
    }
    TunoraPlayerState next = m_state;
    next.durationMs = ms;
    publish(std::move(next));
    syncSession();
}

void TunoraPlayerService::onPlayerState(bool playing, bool completed)
{
    // An engine report that matches the published state causes no further publish or sync.
    if (playing != m_state.playing) {
        TunoraPlayerState next = m_state;
        next.playing = playing;
        publish(std::move(next));
        syncSession();
    }
    // Tested apart from the playing flag, so a completed song advances even if that flag did not
    // change. Passing true lets single mode repeat the song.
    if (completed) {
        spawn(next(true), kTag);
    }
}

OwnedTask<> TunoraPlayerService::next(bool autoAdvance)
{
    if (m_state.queue.isEmpty()) {
        co_return;
    }
    // Runs before the index moves, because reportElapsed credits the time to the current song.
    reportElapsed();
    // Single mode repeats a song that ended by itself; a press of the next button still moves on.
    if (autoAdvance && m_state.mode == TunoraPlayMode::single) {
        co_await restartCurrent();
        co_return;
    }
    const int i = nextIndex();
    // nextIndex returns the current index just for a queue of one song, which is rewound rather
    // than loaded again.
    if (i == m_state.index) {
        co_await restartCurrent();
        co_return;
    }
    TunoraPlayerState next = m_state;
    next.index = i;
    next.positionMs = 0;
    publish(std::move(next));
    co_await startCurrent();
}

int TunoraPlayerService::nextIndex()
{
    const int n = int(m_state.queue.size());
    if (n < 2) {
        return m_state.index;
    }
    if (m_state.mode == TunoraPlayMode::shuffle) {
        // Any song but the current one: a pick that lands on it takes the next.
        const int r = m_random ? m_random(n) : int(QRandomGenerator::global()->bounded(n));
        // In a queue of 4 at index 3, a pick of 1 is taken as it is, while a pick of 3 becomes (3
        // + 1) % 4 = 0.
        return r != m_state.index ? r : (r + 1) % n;
    }
    // Order mode and a button press in single mode both come here and wrap round: index 3 of 4
    // goes to 0.
    return m_state.index + 1 >= n ? 0 : m_state.index + 1;
}

OwnedTask<> TunoraPlayerService::previous()
{
    if (m_state.queue.isEmpty()) {
        co_return;
    }
    // Whole seconds are compared: 2999 ms counts as 2 and goes to the previous song, 3000 ms
    // counts as 3 and rewinds.
    if (m_state.positionMs / 1000 < 3) {
        reportElapsed();
        // Wraps from the first song to the last. Shuffle mode also steps back in queue order, as
        // no history of picks is kept.
        const int i = m_state.index <= 0 ? int(m_state.queue.size()) - 1 : m_state.index - 1;
        if (i == m_state.index) {
            co_await restartCurrent();
            co_return;
        }
        TunoraPlayerState next = m_state;
        next.index = i;
        next.positionMs = 0;
        publish(std::move(next));
        co_await startCurrent();
        co_return;
    }
    // Rewinding this way keeps a paused song paused and leaves the play clock running.
    co_await seek(0);
}

OwnedTask<> TunoraPlayerService::restartCurrent()
{
    if (!m_engine) {
        co_return;
    }
    // Reuses the source already loaded, so there is no new generation and no second play report.
    // Both callers have reported the elapsed time, which lets the clock start afresh below.
    TunoraAudioEngine* engine = m_engine.get();
    co_await engine->seek(0);
    if (!m_engine) {
        co_return;
    }
    spawn(playOn(engine), kTag, QStringLiteral("开始播放失败"));
    startClock();
    TunoraPlayerState next = m_state;
    next.playing = true;
    next.positionMs = 0;
    publish(std::move(next));
    syncSession();
}

OwnedTask<> TunoraPlayerService::seek(qint64 ms)
{
    if (!m_state.hasSong() || !m_engine) {
        co_return;
    }
    // The play clock is left alone: reported play time is time that passed, not distance covered
    // in the song.
    co_await m_engine->seek(ms);
    TunoraPlayerState next = m_state;
    next.positionMs = ms;
    publish(std::move(next));
    syncSession();
}

OwnedTask<> TunoraPlayerService::toggle()
{
    if (!m_state.hasSong()) {
        co_return;
    }
    if (m_state.playing) {
        co_await pauseNow();
    } else {
        co_await resume();
    }
}

OwnedTask<> TunoraPlayerService::pause()
{
    if (m_state.playing) {
        co_await pauseNow();
    }
}

OwnedTask<> TunoraPlayerService::resume()
{
    // Cleared before the engine test, so resuming during a load withdraws the pause and lets that
    // start play when it is ready.
    m_pausedStart = 0;
    if (!m_state.hasSong() || !m_engine) {
        co_return;
    }
    // The duration has to be known; with 0 for both values a song would otherwise count as ended.
    // At 180000 of 180000 ms the song is rewound first.
    const bool atEnd = m_state.durationMs > 0 && m_state.positionMs >= m_state.durationMs;
    if (atEnd) {
        co_await m_engine->seek(0);
        if (!m_engine) {
            co_return;
        }
    }
    co_await openAudioSession();
    // The engine is looked up again after each wait, since it may have gone by then.
    if (!m_engine) {
        co_return;
    }
    TunoraAudioEngine* engine = m_engine.get();
    spawn(playOn(engine), kTag, QStringLiteral("开始播放失败"));
    startClock();
    TunoraPlayerState next = m_state;
    next.playing = true;
    if (atEnd) {
        next.positionMs = 0;
    }
    publish(std::move(next));
    syncSession();
}

OwnedTask<> TunoraPlayerService::pauseNow()
{
    // A start still loading keeps the pause instead of playing when it has loaded.
    m_pausedStart = m_generation;
    // The mark above is set before this test, so a pause pressed before the first engine exists
    // still holds for the start under way.
    if (!m_engine) {
        co_return;
    }
    co_await m_engine->pause();
    reportElapsed();
    TunoraPlayerState next = m_state;
    next.playing = false;
    publish(std::move(next));
    syncSession();
}

void TunoraPlayerService::cycleMode()
{
    TunoraPlayerState next = m_state;
    next.mode = next.mode == TunoraPlayMode::order ? TunoraPlayMode::single
        : next.mode == TunoraPlayMode::single      ? TunoraPlayMode::shuffle
                                                   : TunoraPlayMode::order;
    publish(std::move(next));
}

void TunoraPlayerService::startClock()
{
    m_clockStartMs = m_clock.nowMs();
}

void TunoraPlayerService::reportElapsed()
{
    if (!m_clockStartMs) {
        return;
    }
    // Cut to whole seconds: 59900 ms reports 59, and less than one second reports nothing.
    const qint64 seconds = (m_clock.nowMs() - *m_clockStartMs) / 1000;
    // Clearing the start makes a second call harmless, so a span is not reported twice when a
    // pause is followed by next.
    m_clockStartMs.reset();
    const std::optional<TunoraSong> song = m_state.current();
    if (song && seconds > 0) {
        // The report is the repository's and owed to no object of ours: it runs to its end.
        spawn(nullptr, m_repository.reportPlayTime(*song, seconds), kTag);
    }
}

void TunoraPlayerService::syncSession(bool withQueue)
{
    // The handler and the desktop session are both fed from m_state, so callers publish first and
    // sync afterwards. The queue goes along just when a song starts.
    const std::optional<TunoraSong> song = m_state.current();
    if (m_handler) {
        if (!song) {
            m_handler->publishIdle();
        } else {
            if (withQueue) {
                m_handler->publishQueue(m_state.queue, m_state.index);
            }
            m_handler->publishState(
                m_state.durationMs, m_state.index, m_state.playing, m_state.positionMs);
        }
    }
    if (!song) {
        spawn(m_session.clear(), kTag);
        return;
    }
    MediaSessionState s;
    s.title = song->songName;
    s.artist = song->singerName;
    s.album = song->albumName;
    // A cover from outside reaches the desktop only as a web address.
    s.cover = isTunoraWebAddress(song->songCoverImage) ? song->songCoverImage : QString();
    s.playing = m_state.playing;
    // The session takes seconds where the state holds milliseconds: 1500 becomes 1.5.
    s.position = double(m_state.positionMs) / 1000.0;
    s.duration = double(m_state.durationMs) / 1000.0;
    spawn(m_session.update(s), kTag);
}

void TunoraPlayerService::bindMediaSession()
{
    // The session keeps the buttons and may outlive us: each press asks whether we are here.
    QPointer<TunoraPlayerService> self(this);
    SystemMediaSession::Buttons buttons;
    buttons.next = [self]() {
        if (self) {
            spawn(self->next(), kTag);
        }
    };
    // Calls pauseNow and not pause, so the button works even when the state already says paused;
    // with no clock running, that reports no time.
    buttons.pause = [self]() {
        if (self) {
            spawn(self->pauseNow(), kTag);
        }
    };
    buttons.play = [self]() {
        if (self) {
            spawn(self->resume(), kTag);
        }
    };
    buttons.previous = [self]() {
        if (self) {
            spawn(self->previous(), kTag);
        }
    };
    m_session.bind(std::move(buttons));
}

OwnedTask<> TunoraPlayerService::loadNotificationLyric(TunoraSong song)
{
    // The user may move on while a lyric loads. Comparing song ids after each wait keeps an old
    // song's lyric from being stored for the new one.
    const auto stillCurrent = [&]() {
        const std::optional<TunoraSong> now = m_state.current();
        return now && now->songId == song.songId;
    };
    try {
        QCoro::Task<TunoraLyric> quick = m_repository.quickLyric(song);
        TunoraLyric lyric = co_await std::move(quick);
        if (!stillCurrent()) {
            co_return;
        }
        // The second source is asked when the first has no timed lines. If neither has them, the
        // stored lyric stays empty and no line is shown.
        if (!lyric.isTimed()) {
            QCoro::Task<TunoraLyric> timeline = m_repository.timelineLyric(song);
            lyric = co_await std::move(timeline);
            if (!stillCurrent()) {
                co_return;
            }
        }
        if (lyric.isTimed()) {
            m_notificationLyric = lyric;
            // Shows the line for the present position at once, without waiting for the next
            // position update.
            pushLyricLine();
        }
    } catch (const std::exception& e) {
        log::line(kTag + QStringLiteral(" 通知栏歌词取不到（不影响播放）：") + errorText(e));
    }
}

void TunoraPlayerService::pushLyricLine()
{
    if (!m_handler) {
        return;
    }
    const QString line = m_notificationLyric.isTimed()
        ? m_notificationLyric.lineAt(m_state.positionMs)
        : QString();
    // Many position updates fall within one lyric line, so the handler is called just when the
    // text changes, including a change to empty.
    if (line != m_lastLyricLine) {
        m_lastLyricLine = line;
        m_handler->publishLyric(line);
    }
}

} // namespace vt
