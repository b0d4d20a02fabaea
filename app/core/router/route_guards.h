#pragma once

#include <QString>

#include <optional>

// The redirect rules of the main window, as pure functions of a path and the flags.
namespace vt::guards {

inline constexpr QStringView kSplash = u"/splash";
inline constexpr QStringView kHome = u"/";
inline constexpr QStringView kLogin = u"/login";
inline constexpr QStringView kRegister = u"/login/register";
inline constexpr QStringView kAddAccountRegister = u"/mine/accounts/add/register";

// The sign-in pages a signed-out user may stay on.
[[nodiscard]] bool isAuthRoute(QStringView path);

// The session redirect: splash until ready, then the sign-in pages while signed out and
// away from them once signed in.
[[nodiscard]] std::optional<QString> guardRedirect(QStringView path, bool ready, bool loggedIn);

// The desktop build has no registration: both registration paths go to the sign-in page.
[[nodiscard]] std::optional<QString> desktopRegisterRedirect(QStringView path, bool desktopOn);

} // namespace vt::guards
