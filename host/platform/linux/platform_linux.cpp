/*
 * Names the OS family with a fixed string.
 */
#include "platform/platform.h"

namespace vt::platform {

QString osName()
{
    return QStringLiteral("linux");
}

} // namespace vt::platform
