#include "core/util/memory_release.h"

#include "core/util/clock.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vt {

MemoryRelease::MemoryRelease(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_timer(clock.createTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &ClockTimer::timeout, this, &MemoryRelease::release);
}

MemoryRelease::~MemoryRelease() = default;

void MemoryRelease::freed()
{
    m_timer->stop();
    m_timer->start(kQuietMs);
}

bool MemoryRelease::trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}

void MemoryRelease::release()
{
    Q_EMIT releasing();
    trimHeap();
    ++m_releases;
    Q_EMIT released();
}

} // namespace vt
