/*
 * Runs a handler once a second off a timer made by the given clock; start swaps the handler and
 * restarts the timer, stop halts the timer and clears the handler.
 */
#include "domain/call/call_ticker.h"

#include "core/util/clock.h"

namespace vt {

TimerCallTicker::TimerCallTicker(Clock& clock, QObject* parent)
    : CallTicker(parent)
    , m_timer(clock.createTimer())
{
    connect(m_timer.get(), &ClockTimer::timeout, this, [this]() {
        if (m_onTick) {
            // A copy: the tick may restart the clock with another handler.
            const std::function<void()> tick = m_onTick;
            tick();
        }
    });
}

// Defined here, where ClockTimer is a complete type, as the unique_ptr needs to delete it.
TimerCallTicker::~TimerCallTicker() = default;

void TimerCallTicker::start(std::function<void()> onTick)
{
    m_timer->stop();
    m_onTick = std::move(onTick);
    m_timer->start(1000);
}

void TimerCallTicker::stop()
{
    m_timer->stop();
    m_onTick = nullptr;
}

bool TimerCallTicker::isRunning() const
{
    return m_timer->isActive();
}

} // namespace vt
