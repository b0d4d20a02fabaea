#pragma once

#include <QObject>

#include <memory>

namespace vt {

class Clock;
class ClockTimer;

// Hands memory that pages and bursts of work left behind back to the system. The allocator
// keeps what a closed page or a large list reply freed for later use, so a process that opened
// twenty chats stays as large as it was at its largest; once the screens have been quiet for a
// moment after something was freed, the freed heap is given back (on the C library that
// supports it; elsewhere this does nothing).
class MemoryRelease : public QObject {
    Q_OBJECT
public:
    // Quiet time after the last page went away (or burst ended) before the heap is trimmed: a
    // user going through chats pays for it once, after the last one.
    static constexpr qint64 kQuietMs = 1500;

    explicit MemoryRelease(Clock& clock, QObject* parent = nullptr);
    ~MemoryRelease() override;

    // A page went away or a burst of work ended: release once the screens have been quiet
    // for kQuietMs.
    void freed();
    // Trims the heap now; true when the C library could do it.
    static bool trimHeap();
    // Large blocks (pictures, media buffers) are mapped on their own and given back the
    // moment they are freed. The C library otherwise raises its mapping threshold to the
    // largest block freed so far, and from then on serves pictures from its heaps, where the
    // threads of every call leave them fragmented: a few megabytes kept per call, for good.
    // Once per process; the first instance of this service does it.
    static void keepLargeBlocksMapped();
    // Releases done so far.
    [[nodiscard]] int releases() const { return m_releases; }

Q_SIGNALS:
    // Just before the trim: what holds garbage of its own (the QML engine's script heap,
    // objects owned by scripts of closed pages) collects it now, so the trim gives it back.
    void releasing();
    void released();

private:
    void release();

    std::unique_ptr<ClockTimer> m_timer;
    int m_releases = 0;
};

} // namespace vt
