/*
 * Computes the main window's first rectangle from the screen's work area.
 */
#include "initial_geometry.h"

#include <algorithm>
#include <cmath>

namespace vt::host {

QRect initialGeometry(const QRect& workArea, double scale)
{
    if (scale <= 0) {
        scale = 1.0;
    }
    const int w = int(std::trunc(workArea.width() / scale));
    const int h = int(std::trunc(workArea.height() / scale));
    const int width = std::min(std::max(w - 80, 900), 1200);
    const int height = std::min(std::max(h - 80, 600), 800);
    // A 1280 × 800 area at scale 1 gives 1200 × 720 at offset 40, 40. In an 800-wide area the 900
    // minimum would give -50, which becomes 0.
    const int x = std::max((w - width) / 2, 0) + int(std::trunc(workArea.left() / scale));
    const int y = std::max((h - height) / 2, 0) + int(std::trunc(workArea.top() / scale));
    return QRect(x, y, width, height);
}

} // namespace vt::host
