/*
 * Implements clock timers on QTimer and builds two waits on createTimer(), so they follow
 * whichever Clock subclass made the timer: sleep() suspends a coroutine, singleShot() calls a
 * function back.
 */
#include "core/util/clock.h"

#include <QPointer>
#include <QTimer>

#include <QCoroSignal>

namespace vt {

namespace {

class SystemTimer final : public ClockTimer {
public:
    explicit SystemTimer(QObject* parent)
        : ClockTimer(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(qint64 intervalMs) override
    {
        // The flag reaches QTimer only here, so setSingleShot() on a running timer takes effect at
        // the next start().
        m_timer.setSingleShot(m_singleShot);
        m_timer.start(static_cast<int>(std::max<qint64>(0, intervalMs)));
    }
    void stop() override { m_timer.stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

QCoro::Task<> Clock::sleep(qint64 ms)
{
    auto timer = createTimer();
    timer->setSingleShot(true);
    timer->start(ms);
    co_await qCoro(timer.get(), &ClockTimer::timeout);
}

void Clock::singleShot(qint64 ms, QObject* context, std::function<void()> fn)
{
    auto* timer = createTimer().release();
    // From here the context owns the timer, so destroying the context also cancels the call.
    timer->setParent(context);
    timer->setSingleShot(true);
    connect(timer, &ClockTimer::timeout, context, [timer, fn = std::move(fn)]() {
        // Scheduled before fn(), which may destroy the context and with it this timer.
        timer->deleteLater();
        fn();
    });
    timer->start(ms);
}

qint64 SystemClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::unique_ptr<ClockTimer> SystemClock::createTimer(QObject* parent)
{
    return std::make_unique<SystemTimer>(parent);
}

} // namespace vt
