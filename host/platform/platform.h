#pragma once

#include <QString>

// The host's platform layer: one neutral header per OS facility the host uses (single_instance.h,
// tray_icon.h, media_controls.h, window_ops.h, theme.h), with this OS's implementation in linux/.
namespace vt::platform {

// Name of the OS family, for the log line at start.
[[nodiscard]] QString osName();

} // namespace vt::platform
