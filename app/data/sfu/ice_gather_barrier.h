#pragma once

#include "core/util/owned_task.h"

#include <QObject>

#include <functional>
#include <memory>

namespace vt {

class Clock;

// Waits, at most the cap, until ICE gathering of a new local description has completed.
// At most one waiter at a time: a second wait replaces the first. A wait belongs to the
// barrier: once the barrier went, it ends with it.
class IceGatherBarrier : public QObject {
    Q_OBJECT
public:
    IceGatherBarrier(
        Clock& clock, qint64 capMs, std::function<bool()> isComplete, QObject* parent = nullptr);
    ~IceGatherBarrier() override;

    // True when gathering completed (at once or when told), false when the cap ran out.
    OwnedTask<bool> wait();
    void complete();

private:
    struct Waiter;
    Clock& m_clock;
    qint64 m_capMs;
    std::function<bool()> m_isComplete;
    std::shared_ptr<Waiter> m_pending;
};

} // namespace vt
