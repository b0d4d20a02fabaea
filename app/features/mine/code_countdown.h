#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vt {

class Clock;
class ClockTimer;

// The wait before another verification code may be asked for: 60 seconds at once, one less
// each second on the engine's clock, the timer stopped once it drops below 1. One countdown
// serves every step of a page, so moving between steps does not reset it.
class CodeCountdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by an account page's controller")
    Q_PROPERTY(int seconds READ seconds NOTIFY secondsChanged)
    Q_PROPERTY(bool running READ running NOTIFY secondsChanged)
public:
    static constexpr int kSeconds = 60;

    explicit CodeCountdown(Clock& clock, QObject* parent = nullptr);
    ~CodeCountdown() override;

    [[nodiscard]] int seconds() const { return m_seconds; }
    [[nodiscard]] bool running() const { return m_seconds > 0; }

    void start();

Q_SIGNALS:
    void secondsChanged();

private:
    void tick();

    std::unique_ptr<ClockTimer> m_timer;
    int m_seconds = 0;
};

} // namespace vt
