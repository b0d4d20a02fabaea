/*
 * Compares the code in upper case, so "us" passes like "US".
 */
#include "features/login/password_login_policy.h"

namespace vt {

bool passwordLoginAllowedIn(const std::optional<QString>& countryCode)
{
    return countryCode.has_value() && countryCode->toUpper() == QLatin1String("US");
}

} // namespace vt
