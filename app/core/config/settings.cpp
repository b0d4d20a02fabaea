/*
 * Looks a setting up in the process environment on each call, caching nothing.
 */
#include "core/config/settings.h"

#include <QtGlobal>

namespace vt {

QString setting(const char* name, const QString& buildValue)
{
    const QString fromEnv = qEnvironmentVariable(name);
    return fromEnv.isEmpty() ? buildValue : fromEnv;
}

} // namespace vt
