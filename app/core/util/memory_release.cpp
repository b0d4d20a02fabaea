#include "core/util/memory_release.h"

#include "core/util/clock.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vt {

namespace {
#if defined(__GLIBC__)
// Blocks from this size up are mapped on their own (the library's initial threshold is
// 128 KiB; a VGA picture is 1.2 MB).
constexpr int kMappedBlockBytes = 256 * 1024;
#endif
} // namespace

MemoryRelease::MemoryRelease(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_timer(clock.createTimer(this))
{
    keepLargeBlocksMapped();
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &ClockTimer::timeout, this, &MemoryRelease::release);
}

MemoryRelease::~MemoryRelease() = default;

void MemoryRelease::freed()
{
    m_timer->stop();
    m_timer->start(kQuietMs);
}

void MemoryRelease::keepLargeBlocksMapped()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    // A fixed threshold also turns the library's own raising of it off.
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes); });
#endif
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
