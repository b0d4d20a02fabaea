#pragma once

#include <optional>

namespace vt::platform {

// Whether the desktop prefers light windows; nothing when it does not say.
[[nodiscard]] std::optional<bool> prefersLightTheme();

} // namespace vt::platform
