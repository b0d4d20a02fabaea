#include "domain/session/bounded_wait.h"

#include "core/util/clock.h"
#include "core/util/spawn.h"

#include <QPointer>
#include <QScopeGuard>

#include <QCoroSignal>

#include <memory>

namespace vt {

namespace {

// Whichever comes first, the task or the time limit.
class Race : public QObject {
    Q_OBJECT
public:
    void finish(bool inTime)
    {
        if (m_settled) {
            return;
        }
        m_settled = true;
        m_inTime = inTime;
        Q_EMIT settled();
    }
    [[nodiscard]] bool isSettled() const { return m_settled; }
    [[nodiscard]] bool inTime() const { return m_inTime; }

Q_SIGNALS:
    void settled();

private:
    bool m_settled = false;
    bool m_inTime = false;
};

// Ends the race when the task ends, failed or not; the failure is the spawner's to log.
QCoro::Task<> runTask(QCoro::Task<> task, QPointer<Race> race)
{
    const auto finish = qScopeGuard([race] {
        if (race) {
            race->finish(true);
        }
    });
    co_await std::move(task);
}

} // namespace

QCoro::Task<bool> waitAtMost(Clock& clock, qint64 limitMs, QCoro::Task<> task, QString tag)
{
    auto race = std::make_unique<Race>();
    Race* raw = race.get();
    clock.singleShot(limitMs, raw, [raw] { raw->finish(false); });
    // The task may outlive the wait: it is not bound to the race, which goes with this call.
    spawn(nullptr, runTask(std::move(task), QPointer<Race>(raw)), std::move(tag),
        QStringLiteral("步骤失败"));
    if (!raw->isSettled()) {
        co_await qCoro(raw, &Race::settled);
    }
    co_return raw->inTime();
}

} // namespace vt

#include "bounded_wait.moc"
