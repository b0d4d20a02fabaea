#pragma once

#include <QString>

#include <optional>

namespace vt {

// Whether the desktop sign-in panel may offer password sign-in in the country of the
// machine's public address: only in the United States. No code, or a code with blanks
// around it, is refused.
[[nodiscard]] bool passwordLoginAllowedIn(const std::optional<QString>& countryCode);

} // namespace vt
