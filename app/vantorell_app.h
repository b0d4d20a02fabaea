#pragma once

#include "core/channel/app_export.h"

#include <QStringList>

class QQuickWindow;

namespace vt {

class Engine;
class Messenger;

// The one entry of the app library: starts an engine in `window`. The entry arguments carry
// the child-window launch argument, if any. The engine belongs to the window.
VANTORELL_APP_EXPORT Engine* startEngine(
    QQuickWindow* window, const QStringList& entryArgs, Messenger* messenger);

// The environment the app's engines read, filled in where it is unset. The program calls it
// first, before any thread: a variable set beside another thread's getenv (fontconfig's, on
// the font thread) can crash that thread. startEngine does the same for callers that did not.
VANTORELL_APP_EXPORT void prepareEnvironment();

} // namespace vt
