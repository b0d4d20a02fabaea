/*
 * Turns media kinds into message type names and picked items into plain paths and log-style text.
 */
#include "core/media/picked_media.h"

namespace vt {

QString messageTypeOf(MediaKind kind)
{
    switch (kind) {
    case MediaKind::image:
        return QStringLiteral("image");
    case MediaKind::video:
        return QStringLiteral("video");
    case MediaKind::voice:
        return QStringLiteral("voice");
    case MediaKind::file:
        // Leaves the switch for the shared return, which also answers for values outside the enum.
        break;
    }
    return QStringLiteral("file");
}

QString PickedMedia::localPath() const
{
    return path.startsWith(QStringLiteral("file://")) ? path.mid(7) : path;
}

QString PickedMedia::toString() const
{
    return QStringLiteral("PickedMedia(%1, %2, %3 B)")
        .arg(messageTypeOf(kind), fileName)
        .arg(fileSize);
}

} // namespace vt
