/*
 * Lets a coroutine wait until gathering is reported complete or a time cap runs out, whichever
 * comes first. wait registers a shared waiter, and complete or the cap timer resolves it.
 */
#include "data/sfu/ice_gather_barrier.h"

#include "core/util/clock.h"
#include "core/util/pending.h"

namespace vt {

struct IceGatherBarrier::Waiter {
    Pending<bool> released;
};

IceGatherBarrier::IceGatherBarrier(
    Clock& clock, qint64 capMs, std::function<bool()> isComplete, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_capMs(capMs)
    , m_isComplete(std::move(isComplete))
{
}

IceGatherBarrier::~IceGatherBarrier() = default;

OwnedTask<bool> IceGatherBarrier::wait()
{
    if (m_isComplete()) {
        co_return true;
    }
    auto waiter = std::make_shared<Waiter>();
    m_pending = waiter;
    // Asked again now that the waiter is registered, since a completion before that would have
    // found nothing to release.
    if (m_isComplete()) {
        m_pending.reset();
        co_return true;
    }
    std::unique_ptr<ClockTimer> cap = m_clock.createTimer();
    cap->setSingleShot(true);
    // The lambda shares ownership of the waiter, which stays alive even after a later wait has
    // replaced it in m_pending.
    QObject::connect(
        cap.get(), &ClockTimer::timeout, cap.get(), [waiter] { waiter->released.resolve(false); });
    cap->start(m_capMs);
    const Pending<bool> released = waiter->released;
    const bool result = co_await released;
    cap->stop();
    // A later wait may have put its own waiter here, and that one must stay.
    if (m_pending == waiter) {
        m_pending.reset();
    }
    co_return result;
}

void IceGatherBarrier::complete()
{
    if (m_pending) {
        m_pending->released.resolve(true);
    }
}

} // namespace vt
