#pragma once

// What the two start-up programs share: the host's settings before the application object,
// and a report of the first frame, after which the program settles and quits.

#include <QCoreApplication>
#include <QDateTime>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <cstdio>

namespace vt::bench {

// The same settings as the host's main() makes before QApplication.
inline void prepareLikeHost()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

// Prints "FIRST_FRAME_MS <ms>" (from VT_BENCH_T0_NS, the caller's wall clock when it started
// the process) at the window's first frame, then quits after `settleMs`, long enough for the
// first screen's later steps (the route after the splash) to run.
inline void reportFirstFrame(QQuickWindow& window, int settleMs)
{
    const qint64 t0 = qEnvironmentVariable("VT_BENCH_T0_NS").toLongLong();
    auto* done = new bool(false);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [done, t0, settleMs] {
            if (*done) {
                return;
            }
            *done = true;
            const qint64 nowNs = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000000;
            std::printf("FIRST_FRAME_MS %.1f\n", t0 > 0 ? double(nowNs - t0) / 1e6 : -1.0);
            std::fflush(stdout);
            QTimer::singleShot(settleMs, qApp, &QCoreApplication::quit);
        },
        Qt::DirectConnection);
}

} // namespace vt::bench
