#pragma once

// How tests wait: on a condition, a signal or the manual clock. The one fixed wait left is
// `negativeCheckPause`, for checks that something does not happen.
#include "manual_clock.h"
#include "time_scale.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QTest>

#include <functional>

namespace vt::test {

// Runs the event loop for `ms` of real time so that a request, frame, signal or toast that
// must NOT come has had its chance to show before the test looks. Only for negative checks:
// never a wait for something that should happen (wait on that instead).
inline void negativeCheckPause(int ms = 50)
{
    QTest::qWait(ms);
}

// Delivers what is queued already, and what that queues in turn, until nothing is left (at
// most `rounds` passes). When an owner goes, the work it held (a coroutine whose reply went
// with it) resumes from such a queued wake-up: this runs it now, while the test still looks.
inline void drainEvents(int rounds = 100)
{
    for (int round = 0; round < rounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) {
            return;
        }
    }
}

// Until `count` has not moved across three negative-check pauses of `stepMs` in a row: a
// burst (a sync's requests, say) is over. Answers false when it still moves after `timeoutMs`.
inline bool untilQuiet(
    const std::function<qint64()>& count, int stepMs = 150, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(scaledMs(timeoutMs));
    qint64 seen = count();
    int quiet = 0;
    while (quiet < 3) {
        if (deadline.hasExpired()) {
            return false;
        }
        negativeCheckPause(scaledMs(stepMs));
        const qint64 now = count();
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }
    return true;
}

// Moves `clock` on by `stepMs` whenever `done` does not hold and nothing real (a socket,
// another thread) has made it hold within a short while, at most `maxSteps` times. For code
// that waits on the clock and on the network by turns, such as retries of a request. The while
// stretches with the run's time scale, as the real work does.
inline bool advanceUntil(
    ManualClock& clock, const std::function<bool()>& done, qint64 stepMs, int maxSteps = 200)
{
    for (int step = 0; step < maxSteps; ++step) {
        if (QTest::qWaitFor(done, scaledMs(20))) {
            return true;
        }
        clock.advance(stepMs);
    }
    return done();
}

// The window as it shows once pictures, fonts and transitions have settled: grabbed until it
// comes out the same several times in a row, or as it is after `timeoutMs`. (A template so
// that programs without Qt Quick can include this header.)
template <typename Window> QImage settledGrab(Window& window, int timeoutMs = 3000)
{
    QImage last = window.grabWindow();
    int same = 0;
    (void)QTest::qWaitFor(
        [&] {
            QImage now = window.grabWindow();
            same = now == last ? same + 1 : 0;
            last = std::move(now);
            return same >= 4;
        },
        scaledMs(timeoutMs));
    return last;
}

} // namespace vt::test
