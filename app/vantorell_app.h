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

} // namespace vt
