/*
 * Works out redirects from the path and flags alone; an empty answer means stay. The flags are
 * tested in order, so loggedIn counts only once ready is true.
 */
#include "core/router/route_guards.h"

namespace vt::guards {

bool isAuthRoute(QStringView path)
{
    return path == kLogin || path == kRegister;
}

std::optional<QString> guardRedirect(QStringView path, bool ready, bool loggedIn)
{
    if (!ready) {
        if (path == kSplash) {
            return std::nullopt;
        }
        return kSplash.toString();
    }
    if (path == kSplash) {
        return loggedIn ? kHome.toString() : kLogin.toString();
    }
    if (loggedIn) {
        if (isAuthRoute(path)) {
            return kHome.toString();
        }
        return std::nullopt;
    }
    if (isAuthRoute(path)) {
        return std::nullopt;
    }
    return kLogin.toString();
}

std::optional<QString> desktopRegisterRedirect(QStringView path, bool desktopOn)
{
    // The add-account path goes to the sign-in page too, from where guardRedirect() sends a
    // signed-in user on to home.
    if (desktopOn && (path == kRegister || path == kAddAccountRegister)) {
        return kLogin.toString();
    }
    return std::nullopt;
}

} // namespace vt::guards
