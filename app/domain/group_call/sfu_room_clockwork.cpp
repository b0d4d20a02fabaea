/*
 * Drives four repeating timers from one clock and hands each timeout to a callback of the owner;
 * only the room-state poll has a period that changes. The owner reports after a poll whether it
 * was slow, and that report, together with the settle window, decides the next period. A set timer
 * pointer means the timer is running, so a repeated start does nothing and a stop empties the
 * pointer.
 */
#include "domain/group_call/sfu_room_clockwork.h"

#include "core/util/clock.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

constexpr qint64 kUsPerMs = 1000;

} // namespace

SfuRoomClockwork::SfuRoomClockwork(Clock& clock, Periods periods, Ticks ticks, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_periods(periods)
    , m_ticks(std::move(ticks))
{
}

SfuRoomClockwork::~SfuRoomClockwork() = default;

// Emptying the pointer first lets a start within the same tick make a new timer while the old one
// still waits for the event loop to delete it.
void SfuRoomClockwork::dropTimer(std::unique_ptr<ClockTimer>& timer)
{
    // Never deleted inside its own timeout.
    if (ClockTimer* t = timer.release()) {
        t->stop();
        t->deleteLater();
    }
}

std::unique_ptr<ClockTimer> SfuRoomClockwork::repeating(
    qint64 periodMs, const std::function<void()>& tick)
{
    std::unique_ptr<ClockTimer> timer = m_clock.createTimer(this);
    connect(timer.get(), &ClockTimer::timeout, this, [tick] { tick(); });
    timer->start(periodMs);
    return timer;
}

void SfuRoomClockwork::startHeartbeat()
{
    if (!m_heartbeatTimer) {
        m_heartbeatTimer = repeating(m_periods.heartbeatMs, m_ticks.heartbeat);
    }
}

void SfuRoomClockwork::stopHeartbeat()
{
    dropTimer(m_heartbeatTimer);
}

void SfuRoomClockwork::startStateRefresh()
{
    if (m_pollTimer) {
        return;
    }
    m_pollPeriodUs = m_periods.pollBaseMs * kUsPerMs;
    restartPollTimer(*m_pollPeriodUs);
}

void SfuRoomClockwork::restartPollTimer(qint64 periodUs)
{
    if (!m_pollTimer) {
        m_pollTimer = m_clock.createTimer(this);
        connect(m_pollTimer.get(), &ClockTimer::timeout, this, [this] { m_ticks.poll(); });
    }
    m_pollTimer->stop();
    // Rounds to the nearest whole millisecond, so 25312500 gives 25313; the stored period keeps
    // the fraction for the next growth step.
    m_pollTimer->start((periodUs + kUsPerMs / 2) / kUsPerMs);
}

void SfuRoomClockwork::stopStateRefresh()
{
    dropTimer(m_pollTimer);
    m_pollPeriodUs.reset();
}

void SfuRoomClockwork::notePollPeriod(bool slow)
{
    // A poll can finish after stopStateRefresh; its late report must neither read the empty period
    // nor start the timer again.
    if (!m_pollPeriodUs || !m_pollTimer) {
        return;
    }
    const qint64 base = m_periods.pollBaseMs * kUsPerMs;
    // With a 5000 ms base, growth 1.5 and a 30000 ms cap, slow polls give 7500, 11250, 16875,
    // 25312.5, then 30000 ms. At the cap the period no longer changes, so the timer is not
    // restarted.
    qint64 next = std::llround(static_cast<double>(*m_pollPeriodUs) * m_periods.pollGrowth);
    if (!slow || inSettleWindow()) {
        next = base;
    }
    next = std::min(next, m_periods.pollCapMs * kUsPerMs);
    if (next != *m_pollPeriodUs) {
        m_pollPeriodUs = next;
        restartPollTimer(next);
    }
}

void SfuRoomClockwork::beginSettleWindow()
{
    m_settleEndsMs = m_clock.nowMs() + m_periods.settleWindowMs;
    const qint64 base = m_periods.pollBaseMs * kUsPerMs;
    // A grown wait is cut short by restarting at the base; a poll already at the base keeps its
    // current countdown.
    if (m_pollPeriodUs && *m_pollPeriodUs != base) {
        m_pollPeriodUs = base;
        if (m_pollTimer) {
            restartPollTimer(base);
        }
    }
}

void SfuRoomClockwork::endSettleWindow()
{
    m_settleEndsMs.reset();
}

bool SfuRoomClockwork::inSettleWindow() const
{
    return m_settleEndsMs && m_clock.nowMs() < *m_settleEndsMs;
}

void SfuRoomClockwork::startLevelPolling()
{
    if (!m_levelTimer) {
        m_levelTimer = repeating(m_periods.levelMs, m_ticks.levels);
    }
}

void SfuRoomClockwork::stopLevelPolling()
{
    dropTimer(m_levelTimer);
}

void SfuRoomClockwork::startScreenHealth()
{
    if (!m_screenTimer) {
        m_screenTimer = repeating(m_periods.screenMs, m_ticks.screens);
    }
}

void SfuRoomClockwork::stopScreenHealth()
{
    dropTimer(m_screenTimer);
}

void SfuRoomClockwork::stopAll()
{
    stopHeartbeat();
    stopStateRefresh();
    stopLevelPolling();
    stopScreenHealth();
}

} // namespace vt
