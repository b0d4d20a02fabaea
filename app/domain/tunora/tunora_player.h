#pragma once

#include "core/util/owned_task.h"
#include "data/model/tunora_lyric.h"
#include "data/model/tunora_models.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class AudioSessionConfigurator;
class Clock;
class SystemMediaSession;
class TunoraAudioEngine;
class TunoraAudioHandler;
class TunoraDownloadsService;
class TunoraRepository;
class VoicePlayerNotifier;

enum class TunoraPlayMode { order, single, shuffle };

struct TunoraPlayerState {
    QList<TunoraSong> queue; // playable songs only
    int index = -1;
    bool playing = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    TunoraPlayMode mode = TunoraPlayMode::order;
    QString source; // where the queue came from (a list's title)

    [[nodiscard]] bool hasSong() const { return index >= 0 && index < queue.size(); }
    [[nodiscard]] std::optional<TunoraSong> current() const;
    // 0..1; 0 below one millisecond of duration.
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString debugText() const;

    friend bool operator==(const TunoraPlayerState&, const TunoraPlayerState&) = default;
};

// The music player of one engine: the queue, the play mode, the audio engine, the play clock
// and the two usage reports (a play once per song, play time in whole seconds). Music stops a
// playing voice message, and keeps the desktop's media controls (and, in the main window, the
// background media service) up to date; their buttons drive it.
class TunoraPlayerService : public QObject {
    Q_OBJECT
public:
    struct Services {
        TunoraRepository& repository;
        TunoraDownloadsService& downloads;
        VoicePlayerNotifier& voice;
        SystemMediaSession& session;
        AudioSessionConfigurator& audioSession;
        Clock& clock;
        std::function<std::unique_ptr<TunoraAudioEngine>()> makeEngine;
        TunoraAudioHandler* handler = nullptr; // the main window's only
        // A uniform pick in 0..n-1 for shuffle; the process-wide generator when not given.
        std::function<int(int n)> random;
    };

    explicit TunoraPlayerService(Services services, QObject* parent = nullptr);
    ~TunoraPlayerService() override;

    [[nodiscard]] const TunoraPlayerState& state() const { return m_state; }
    // Playable: a web address, or a downloaded file.
    [[nodiscard]] bool isPlayable(const TunoraSong& song) const;

    // Plays `song` within `queue` (default: that song alone).
    OwnedTask<> playSong(TunoraSong song, std::optional<QList<TunoraSong>> queue = std::nullopt,
        QString source = {});
    // The playable songs become the queue; nothing changes when there is none.
    OwnedTask<> playQueue(QList<TunoraSong> songs, QString source, int startIndex = 0);
    // `autoAdvance` only for the move after a song completed.
    OwnedTask<> next(bool autoAdvance = false);
    // The previous song within the first 3 seconds, else back to the start.
    OwnedTask<> previous();
    OwnedTask<> seek(qint64 ms);
    OwnedTask<> toggle();
    OwnedTask<> pause();
    void cycleMode();

Q_SIGNALS:
    void stateChanged();

private:
    void publish(TunoraPlayerState next);
    OwnedTask<> startCurrent();
    OwnedTask<std::optional<qint64>> startEngine(TunoraSong song, quint64 generation);
    OwnedTask<> restartCurrent();
    OwnedTask<> resume();
    OwnedTask<> pauseNow();
    QCoro::Task<> openAudioSession();
    [[nodiscard]] int nextIndex();
    void startClock();
    void reportElapsed();
    void syncSession(bool withQueue = false);
    void bindMediaSession();
    OwnedTask<> loadNotificationLyric(TunoraSong song);
    void pushLyricLine();
    void onPosition(qint64 ms);
    void onDuration(qint64 ms);
    void onPlayerState(bool playing, bool completed);
    void ensureEngine();

    TunoraRepository& m_repository;
    TunoraDownloadsService& m_downloads;
    VoicePlayerNotifier& m_voice;
    SystemMediaSession& m_session;
    AudioSessionConfigurator& m_audioSession;
    Clock& m_clock;
    std::function<std::unique_ptr<TunoraAudioEngine>()> m_makeEngine;
    TunoraAudioHandler* m_handler;

    TunoraPlayerState m_state;
    std::unique_ptr<TunoraAudioEngine> m_engine;
    std::optional<qint64> m_clockStartMs;
    TunoraLyric m_notificationLyric;
    QString m_lastLyricLine;
    qint64 m_lastReportedId = 0;
    // Moves on with every start: an older start that ends late changes nothing.
    quint64 m_generation = 0;
    // The start a pause came during: it ends loading without playing.
    quint64 m_pausedStart = 0;
    std::function<int(int n)> m_random;
};

} // namespace vt
