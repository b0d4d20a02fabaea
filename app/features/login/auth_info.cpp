/*
 * Hands the site name to AppInfo::footer and keeps no state.
 */
#include "features/login/auth_info.h"

#include "core/config/app_config.h"

namespace vt {

QString AuthInfo::footer(const QString& siteName) const
{
    return AppInfo::footer(siteName);
}

} // namespace vt
