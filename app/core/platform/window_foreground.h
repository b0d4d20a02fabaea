#pragma once

class QWindow;

namespace vt {

class AppForeground;

// Makes `foreground` follow whether `window` is the active window, from now on, for as long as
// both exist.
void followWindowActive(QWindow& window, AppForeground& foreground);

} // namespace vt
