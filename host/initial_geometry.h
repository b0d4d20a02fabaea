#pragma once

#include <QRect>

namespace vt::host {

// The main window's first place, in logical pixels: the work area less 80 on each axis,
// at least 900 × 600 and at most 1200 × 800, centred, never left of or above the work area.
// `scale` turns the work area's physical pixels into logical ones.
[[nodiscard]] QRect initialGeometry(const QRect& workArea, double scale = 1.0);

} // namespace vt::host
