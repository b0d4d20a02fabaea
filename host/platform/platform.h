#pragma once

#include <QString>

// The host's platform layer: one function or interface per OS facility the host uses.
// Single instance, tray, media controls and window operations join it with the host issue.
namespace vt::platform {

// Name of the OS family, for the log line at start.
[[nodiscard]] QString osName();

} // namespace vt::platform
