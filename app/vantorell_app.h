#pragma once

#include <QStringList>
#include <QtCore/qglobal.h>

#if defined(VANTORELL_APP_LIBRARY)
#define VANTORELL_APP_EXPORT Q_DECL_EXPORT
#else
#define VANTORELL_APP_EXPORT Q_DECL_IMPORT
#endif

class QQuickWindow;

namespace vt {

class Engine;
class Messenger;

// The one entry of the app library: starts an engine in `window`. The entry arguments carry
// the child-window launch argument, if any. The engine belongs to the window.
VANTORELL_APP_EXPORT Engine* startEngine(
    QQuickWindow* window, const QStringList& entryArgs, Messenger* messenger);

} // namespace vt
