#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class Clock;
class ClockTimer;

// The room's clockwork: the heartbeat, the room-state poll whose period grows while the polls
// are slow (and falls back to the base in the settle window after a change), the audio-level
// poll and the screen-health poll. It only keeps time: what a tick does is the room's.
class SfuRoomClockwork : public QObject {
    Q_OBJECT
public:
    struct Ticks {
        std::function<void()> heartbeat;
        std::function<void()> poll;
        std::function<void()> levels;
        std::function<void()> screens;
    };
    struct Periods {
        qint64 heartbeatMs;
        qint64 pollBaseMs;
        qint64 pollCapMs;
        double pollGrowth;
        qint64 settleWindowMs;
        qint64 levelMs;
        qint64 screenMs;
    };

    SfuRoomClockwork(Clock& clock, Periods periods, Ticks ticks, QObject* parent = nullptr);
    ~SfuRoomClockwork() override;

    void startHeartbeat();
    void stopHeartbeat();
    // The poll at its base period.
    void startStateRefresh();
    void stopStateRefresh();
    // After a poll: a slow one outside the settle window makes the next wait longer (up to
    // the cap); a quick one, or one in the window, brings it back to the base.
    void notePollPeriod(bool slow);
    // The room changed: for the window's length the poll keeps its base period.
    void beginSettleWindow();
    void endSettleWindow();
    [[nodiscard]] bool inSettleWindow() const;
    void startLevelPolling();
    void stopLevelPolling();
    // Runs the screen-health poll unless it runs already.
    void startScreenHealth();
    void stopScreenHealth();
    // Every timer stopped.
    void stopAll();

private:
    static void dropTimer(std::unique_ptr<ClockTimer>& timer);
    std::unique_ptr<ClockTimer> repeating(qint64 periodMs, const std::function<void()>& tick);
    void restartPollTimer(qint64 periodUs);

    Clock& m_clock;
    Periods m_periods;
    Ticks m_ticks;
    std::unique_ptr<ClockTimer> m_heartbeatTimer;
    std::unique_ptr<ClockTimer> m_pollTimer;
    std::optional<qint64> m_pollPeriodUs; // microseconds: 1.5 times a period stays exact
    std::optional<qint64> m_settleEndsMs;
    std::unique_ptr<ClockTimer> m_levelTimer;
    std::unique_ptr<ClockTimer> m_screenTimer;
};

} // namespace vt
