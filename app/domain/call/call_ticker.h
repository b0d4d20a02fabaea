#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace vt {

class Clock;
class ClockTimer;

// The one-second call clock.
class CallTicker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Stops a running clock first.
    virtual void start(std::function<void()> onTick) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isRunning() const = 0;
};

// A periodic timer of one second on the engine's clock.
class TimerCallTicker final : public CallTicker {
    Q_OBJECT
public:
    explicit TimerCallTicker(Clock& clock, QObject* parent = nullptr);
    ~TimerCallTicker() override;

    void start(std::function<void()> onTick) override;
    void stop() override;
    [[nodiscard]] bool isRunning() const override;

private:
    std::unique_ptr<ClockTimer> m_timer;
    std::function<void()> m_onTick;
};

// What a call step waits on when it races a time limit. Both sides of the race may fire it
// in one turn: wait through nextEmission, which takes the first.
class CallPulse : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire() { Q_EMIT fired(); }

Q_SIGNALS:
    void fired();
};

} // namespace vt
