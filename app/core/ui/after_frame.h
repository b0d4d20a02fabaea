#pragma once

#include <QObject>
#include <QQuickWindow>

#include <utility>

namespace vt {

// Runs `work` once `window` has shown its next frame, so that work started by a page being
// made (a first request) is no part of the page's first frame; at once when the window is
// not shown. A page added to a shown window makes that frame. It runs on `context`'s thread
// and never after `context` is gone.
template <typename Work> void afterNextFrame(QQuickWindow* window, QObject* context, Work work)
{
    if (window == nullptr || !window->isVisible()) {
        work();
        return;
    }
    // frameSwapped comes from the render thread: passed to the context's thread, once.
    QObject::connect(window, &QQuickWindow::frameSwapped, context, std::move(work),
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

} // namespace vt
