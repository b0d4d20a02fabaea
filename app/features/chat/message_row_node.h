#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QQuickWindow;
class QSGNode;

namespace vt {

// What a message row draws itself, as its layout left it: places are those of the items
// the drawing sits under (the message, the avatar, the content, the tail's box), each in its
// parent's.
struct MessageRowDrawing {
    bool shown = false;
    QPointF message;
    QRectF avatar;
    qreal avatarRadius = 0;
    QColor avatarColor;
    // The placeholder, while the picture is not there.
    bool person = true;
    QRectF personBox;
    QColor personColor;
    QPointF content;
    bool tail = false;
    // The tail points away from the bubble: right beside the user's own, left beside others'.
    bool tailRight = false;
    QRectF tailBox;
    QColor tailColor;
};

// The row's node for `drawing` in `window`, made or brought up to date from `old`; null
// when nothing is drawn (and `old` deleted). Render thread.
[[nodiscard]] QSGNode* paintMessageRow(
    QQuickWindow* window, QSGNode* old, const MessageRowDrawing& drawing);

} // namespace vt
