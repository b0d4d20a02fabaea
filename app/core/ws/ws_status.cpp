/*
 * Takes status names from the enum's Qt meta-object, so renaming an enumerator also changes the
 * logged text.
 */
#include "core/ws/ws_status.h"

#include <QMetaEnum>

namespace vt {

QString wsStatusName(WsStatus status)
{
    return QString::fromLatin1(
        QMetaEnum::fromType<WsStatus>().valueToKey(static_cast<int>(status)));
}

QString toString(WsStatus status)
{
    return QStringLiteral("WsStatus.") + wsStatusName(status);
}

} // namespace vt
