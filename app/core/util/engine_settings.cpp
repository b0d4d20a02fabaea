/*
 * Seeds environment variables with default numbers for the Qt Quick and QML engines.
 */
#include "core/util/engine_settings.h"

#include <QByteArray>
#include <QtGlobal>

namespace vt {

namespace {

void setUnlessSet(const char* name, int value)
{
    // A variable set to an empty value counts as set and is kept.
    if (!qEnvironmentVariableIsSet(name)) {
        qputenv(name, QByteArray::number(value));
    }
}

} // namespace

void capTextureAtlas()
{
    setUnlessSet("QSG_ATLAS_WIDTH", kAtlasWidth);
    setUnlessSet("QSG_ATLAS_HEIGHT", kAtlasHeight);
}

void deferScriptCompiling()
{
    setUnlessSet("QV4_JIT_CALL_THRESHOLD", kScriptCallsBeforeCompiling);
}

} // namespace vt
