/*
 * Passes the window's active state on at each change; the state at the time of connecting is not
 * sent.
 */
#include "core/platform/window_foreground.h"

#include "core/platform/app_foreground.h"

#include <QWindow>

namespace vt {

void followWindowActive(QWindow& window, AppForeground& foreground)
{
    QObject::connect(&window, &QWindow::activeChanged, &foreground,
        [w = &window, f = &foreground] { f->update(w->isActive()); });
}

} // namespace vt
