#include "vantorell_app.h"

#include "engine.h"

#include "core/util/engine_settings.h"
#include "core/util/log.h"

#include <QQuickWindow>

namespace vt {

Engine* startEngine(QQuickWindow* window, const QStringList& entryArgs, Messenger* messenger)
{
    static const bool processReady = [] {
        log::installHandler();
        capTextureAtlas();
        deferScriptCompiling();
        return true;
    }();
    Q_UNUSED(processReady);
    auto* engine = new Engine(window, entryArgs, messenger);
    engine->start();
    return engine;
}

} // namespace vt
