#pragma once

#include "core/util/clock.h"

#include <QList>
#include <QPointer>

namespace vt::test {

// A clock that moves only when the test says so. Timers fire in due order while
// `advance` walks the time forward; events posted by a firing timer are processed before
// the next one fires.
class ManualClock final : public Clock {
    Q_OBJECT
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000LL, QObject* parent = nullptr);

    [[nodiscard]] qint64 nowMs() const override { return m_now; }
    [[nodiscard]] std::unique_ptr<ClockTimer> createTimer(QObject* parent = nullptr) override;

    void setNow(qint64 ms) { m_now = ms; }
    // Moves time forward by `ms`, firing every timer that falls due on the way.
    void advance(qint64 ms);
    [[nodiscard]] int activeTimers() const;

private:
    friend class ManualTimer;
    struct Slot {
        QPointer<ClockTimer> timer;
        qint64 due = 0;
        qint64 interval = 0;
        quint64 seq = 0;
    };
    void schedule(ClockTimer* timer, qint64 interval);
    void cancel(ClockTimer* timer);
    [[nodiscard]] bool isScheduled(const ClockTimer* timer) const;

    qint64 m_now;
    quint64 m_seq = 0;
    QList<Slot> m_slots;
};

} // namespace vt::test
