/*
 * Decides whether a call picture fills its view or is shown whole: the user's choice wins, then an
 * unknown frame size means cover, then the cropped share decides.
 */
#include "features/call/call_video_fit.h"

#include <algorithm>

namespace vt {

namespace {

constexpr double kCropLimit = 0.35;

} // namespace

double coverVisibleFraction(QSizeF frame, QSizeF view)
{
    if (frame.width() <= 0 || frame.height() <= 0 || view.width() <= 0 || view.height() <= 0) {
        return 1;
    }
    // The larger ratio leaves no bars. A 1600x900 frame in a 900x900 view gets scale 1, so 900 of
    // 1600 columns stay visible: 0.5625. The cropped 0.4375 is over kCropLimit, so fitFor picks
    // contain.
    const double scale = std::max(view.width() / frame.width(), view.height() / frame.height());
    const double visibleWidth = std::min(view.width() / scale, frame.width());
    const double visibleHeight = std::min(view.height() / scale, frame.height());
    return visibleWidth * visibleHeight / (frame.width() * frame.height());
}

bool coverCropsTooMuch(QSizeF frame, QSizeF view)
{
    return 1 - coverVisibleFraction(frame, view) > kCropLimit;
}

VideoFit fitFor(std::optional<QSizeF> frame, QSizeF view, std::optional<bool> fill)
{
    if (fill) {
        return *fill ? VideoFit::cover : VideoFit::contain;
    }
    if (!frame || frame->width() <= 0) {
        return VideoFit::cover;
    }
    if (frame->height() > 0) {
        return coverCropsTooMuch(*frame, view) ? VideoFit::contain : VideoFit::cover;
    }
    return VideoFit::cover;
}

bool CallVideoFit::cover(const QSizeF& frame, const QSizeF& view, const QVariant& fill)
{
    std::optional<bool> choice;
    // An undefined or null value from QML means no choice, which must not be read as false.
    if (fill.isValid() && !fill.isNull()) {
        choice = fill.toBool();
    }
    std::optional<QSizeF> known;
    if (!frame.isEmpty()) {
        known = frame;
    }
    return fitFor(known, view, choice) == VideoFit::cover;
}

} // namespace vt
