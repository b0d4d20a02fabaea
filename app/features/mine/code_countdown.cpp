/*
 * Counts the seconds on a timer taken from the given clock. start() may be called again during a
 * countdown and begins anew at 60; listeners hear of each value after it is stored, so running()
 * already agrees with it.
 */
#include "features/mine/code_countdown.h"

#include "core/util/clock.h"

namespace vt {

CodeCountdown::CodeCountdown(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_timer(clock.createTimer(this))
{
    connect(m_timer.get(), &ClockTimer::timeout, this, &CodeCountdown::tick);
}

CodeCountdown::~CodeCountdown() = default;

void CodeCountdown::start()
{
    m_timer->stop();
    m_seconds = kSeconds;
    Q_EMIT secondsChanged();
    m_timer->start(1000);
}

void CodeCountdown::tick()
{
    m_seconds = std::max(0, m_seconds - 1);
    if (m_seconds < 1) {
        m_timer->stop();
    }
    Q_EMIT secondsChanged();
}

} // namespace vt
