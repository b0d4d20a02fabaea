#include "vantorell_app.h"

#include "engine.h"

#include "core/util/engine_settings.h"
#include "core/util/log.h"

#include <QQuickWindow>

namespace vt {

void prepareEnvironment()
{
    // Each fills in only what is unset, so a second call sets nothing.
    capTextureAtlas();
    deferScriptCompiling();
}

Engine* startEngine(QQuickWindow* window, const QStringList& entryArgs, Messenger* messenger)
{
    static const bool processReady = [] {
        log::installHandler();
        prepareEnvironment();
        return true;
    }();
    Q_UNUSED(processReady);
    auto* engine = new Engine(window, entryArgs, messenger);
    engine->start();
    return engine;
}

} // namespace vt
