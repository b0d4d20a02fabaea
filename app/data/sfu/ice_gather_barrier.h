#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>

namespace vt {

class Clock;

// Waits, at most the cap, until ICE gathering of a new local description has completed.
// At most one waiter at a time: a second wait replaces the first.
class IceGatherBarrier {
public:
    IceGatherBarrier(Clock& clock, qint64 capMs, std::function<bool()> isComplete);
    ~IceGatherBarrier();

    // True when gathering completed (at once or when told), false when the cap ran out.
    QCoro::Task<bool> wait();
    void complete();

private:
    struct Waiter;
    Clock& m_clock;
    qint64 m_capMs;
    std::function<bool()> m_isComplete;
    std::shared_ptr<Waiter> m_pending;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vt
