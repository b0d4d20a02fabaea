#include "domain/session/bounded_wait.h"

#include "core/util/clock.h"
#include "core/util/log.h"

#include <QPointer>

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

QCoro::Task<> runTask(QCoro::Task<> task, QPointer<Race> race, QString tag)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        log::warn(tag, u"步骤失败", QString::fromUtf8(e.what()));
    }
    if (race) {
        race->finish(true);
    }
}

} // namespace

QCoro::Task<bool> waitAtMost(Clock& clock, qint64 limitMs, QCoro::Task<> task, QString tag)
{
    auto race = std::make_unique<Race>();
    Race* raw = race.get();
    clock.singleShot(limitMs, raw, [raw] { raw->finish(false); });
    auto runner = runTask(std::move(task), QPointer<Race>(raw), std::move(tag));
    if (!raw->isSettled()) {
        co_await qCoro(raw, &Race::settled);
    }
    co_return raw->inTime();
}

} // namespace vt

#include "bounded_wait.moc"
