/*
 * Sets default Qt Quick atlas dimensions through environment variables, before the scene graph
 * reads them; values already set win.
 */
#include "core/util/texture_atlas.h"

#include <QByteArray>
#include <QtGlobal>

namespace vt {

void capTextureAtlas()
{
    const QByteArray side = QByteArray::number(kAtlasSide);
    for (const char* name : { "QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT" }) {
        if (!qEnvironmentVariableIsSet(name)) {
            qputenv(name, side);
        }
    }
}

} // namespace vt
