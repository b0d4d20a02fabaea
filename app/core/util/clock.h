#pragma once

#include <QDateTime>
#include <QObject>

#include <QCoroTask>

#include <memory>

namespace vt {

// A timer that runs on a Clock. Single-shot or repeating; fires `timeout` on the thread
// that owns it.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(qint64 intervalMs) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    [[nodiscard]] bool isSingleShot() const { return m_singleShot; }

Q_SIGNALS:
    void timeout();

protected:
    bool m_singleShot = false;
};

// Every time-driven behaviour reads the time and makes its timers here, so tests can run
// minutes of protocol in milliseconds (see ManualClock in the test support).
class Clock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual qint64 nowMs() const = 0;
    [[nodiscard]] QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> createTimer(QObject* parent = nullptr) = 0;

    // Resumes after `ms` on this clock. Owned by the awaiting coroutine.
    QCoro::Task<> sleep(qint64 ms);

    // Runs `fn` once after `ms`, unless `context` is gone by then.
    void singleShot(qint64 ms, QObject* context, std::function<void()> fn);
};

class SystemClock final : public Clock {
    Q_OBJECT
public:
    using Clock::Clock;
    [[nodiscard]] qint64 nowMs() const override;
    [[nodiscard]] std::unique_ptr<ClockTimer> createTimer(QObject* parent = nullptr) override;
};

} // namespace vt
