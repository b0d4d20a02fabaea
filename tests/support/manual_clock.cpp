/*
 * Runs timers on simulated time. Starting a timer puts a slot with its due time in the clock's
 * list, and advance() jumps from one due slot to the next, emitting each timeout and processing
 * events in between. Timers and clock hold each other through QPointer, so either may be destroyed
 * first.
 */
#include "manual_clock.h"

#include <QCoreApplication>

#include <algorithm>

namespace vt::test {

class ManualTimer final : public ClockTimer {
public:
    ManualTimer(ManualClock* clock, QObject* parent)
        : ClockTimer(parent)
        , m_clock(clock)
    {
    }
    ~ManualTimer() override
    {
        if (m_clock) {
            m_clock->cancel(this);
        }
    }
    void start(qint64 intervalMs) override
    {
        if (m_clock) {
            m_clock->schedule(this, std::max<qint64>(0, intervalMs));
        }
    }
    void stop() override
    {
        if (m_clock) {
            m_clock->cancel(this);
        }
    }
    [[nodiscard]] bool isActive() const override { return m_clock && m_clock->isScheduled(this); }

private:
    QPointer<ManualClock> m_clock;
};

ManualClock::ManualClock(qint64 startMs, QObject* parent)
    : Clock(parent)
    , m_now(startMs)
{
}

std::unique_ptr<ClockTimer> ManualClock::createTimer(QObject* parent)
{
    return std::make_unique<ManualTimer>(this, parent);
}

void ManualClock::schedule(ClockTimer* timer, qint64 interval)
{
    // Restarting replaces the old slot, so a timer has at most one.
    cancel(timer);
    m_slots.append(Slot { timer, m_now + interval, interval, ++m_seq });
}

void ManualClock::cancel(ClockTimer* timer)
{
    m_slots.removeIf([timer](const Slot& s) { return s.timer == timer || s.timer.isNull(); });
}

bool ManualClock::isScheduled(const ClockTimer* timer) const
{
    return std::any_of(
        m_slots.begin(), m_slots.end(), [timer](const Slot& s) { return s.timer == timer; });
}

int ManualClock::activeTimers() const
{
    return static_cast<int>(std::count_if(
        m_slots.begin(), m_slots.end(), [](const Slot& s) { return !s.timer.isNull(); }));
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    QCoreApplication::processEvents();
    for (;;) {
        m_slots.removeIf([](const Slot& s) { return s.timer.isNull(); });
        auto next
            = std::min_element(m_slots.begin(), m_slots.end(), [](const Slot& a, const Slot& b) {
                  // Timers due at the same moment fire in the order they were scheduled.
                  return a.due != b.due ? a.due < b.due : a.seq < b.seq;
              });
        if (next == m_slots.end() || next->due > target) {
            break;
        }
        // Copied and erased before the signal, because a handler may start or stop timers and so
        // change the list.
        Slot slot = *next;
        m_slots.erase(next);
        // setNow() may already have passed the due time; firing late must not turn the clock back.
        m_now = std::max(m_now, slot.due);
        if (!slot.timer->isSingleShot()) {
            // Queued before the signal so that stop() in the handler removes it. The minimum of 1
            // ms lets the walk end for a zero interval. With interval 50, advance(120) fires at 50
            // and 100 and leaves 150 queued.
            m_slots.append(Slot {
                slot.timer, m_now + std::max<qint64>(1, slot.interval), slot.interval, ++m_seq });
        }
        Q_EMIT slot.timer->timeout();
        // Timers started by these events still fire in this walk if due by the target.
        QCoreApplication::processEvents();
    }
    m_now = target;
    QCoreApplication::processEvents();
}

} // namespace vt::test
