#include "core/util/texture_atlas.h"

#include <QByteArray>
#include <QtGlobal>

#include <utility>

namespace vt {

void capTextureAtlas()
{
    const std::pair<const char*, int> sides[] = {
        { "QSG_ATLAS_WIDTH", kAtlasWidth },
        { "QSG_ATLAS_HEIGHT", kAtlasHeight },
    };
    for (const auto& [name, side] : sides) {
        if (!qEnvironmentVariableIsSet(name)) {
            qputenv(name, QByteArray::number(side));
        }
    }
}

} // namespace vt
