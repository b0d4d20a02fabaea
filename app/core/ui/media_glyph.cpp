/*
 * Paints a small set of fixed icons with QPainter, scaled to fit the item. A new kind or colour
 * emits the shared changed signal and calls update(), after which Qt Quick runs paint() again;
 * until then the item keeps showing what was painted last. paint() first maps a 24-unit square
 * onto the item, then builds the outline for the current kind and strokes it once at the end,
 * except for the two play icons, which draw themselves and return early.
 */
#include "core/ui/media_glyph.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vt {

MediaGlyph::MediaGlyph(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void MediaGlyph::setKind(Kind kind)
{
    if (kind != m_kind) {
        m_kind = kind;
        Q_EMIT changed();
        update();
    }
}

void MediaGlyph::setColor(const QColor& color)
{
    if (color != m_color) {
        m_color = color;
        Q_EMIT changed();
        update();
    }
}

void MediaGlyph::paint(QPainter* p)
{
    const qreal side = std::min(width(), height());
    // An empty item has nothing to paint, and the scale below would collapse to zero.
    if (side <= 0) {
        return;
    }
    p->setRenderHint(QPainter::Antialiasing);
    // Centres the largest square that fits. The shift comes before the scale because it is in item
    // units. In a 60 by 40 item, side is 40, the shift is (10, 0) and the scale 40 / 24, so the
    // 1.8 pen comes out 3 units wide.
    p->translate((width() - side) / 2, (height() - side) / 2);
    p->scale(side / 24, side / 24);
    QPen pen(m_color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p->setPen(pen);
    // Without a brush, closed shapes remain outlines when the path is drawn.
    p->setBrush(Qt::NoBrush);
    QPainterPath path;
    switch (m_kind) {
    case BrokenImage:
        path.moveTo(3, 4);
        path.lineTo(21, 4);
        path.lineTo(21, 12);
        path.lineTo(17, 14);
        path.lineTo(14, 11);
        path.lineTo(11, 15);
        path.lineTo(3, 17);
        path.closeSubpath();
        path.moveTo(3, 20);
        path.lineTo(11, 18.5);
        path.moveTo(14, 20);
        path.lineTo(21, 20);
        path.lineTo(21, 16);
        path.addEllipse(QPointF(8, 8.5), 1.6, 1.6);
        break;
    case Pin:
        path.moveTo(12, 21.5);
        path.cubicTo(6, 15, 5, 12, 5, 9.5);
        // Qt measures angles counter-clockwise, so a sweep of -180 from 180 runs clockwise over
        // the top, from (5, 9.5) to (19, 9.5). Both ends must meet the neighbouring curves, or
        // arcTo() would add a connecting line.
        path.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
        path.cubicTo(19, 12, 18, 15, 12, 21.5);
        path.addEllipse(QPointF(12, 9.5), 2.6, 2.6);
        break;
    case VideoCamera:
        path.addRoundedRect(QRectF(2.5, 6, 13, 12), 2, 2);
        path.moveTo(15.5, 10.5);
        path.lineTo(21.5, 7);
        path.lineTo(21.5, 17);
        path.lineTo(15.5, 13.5);
        break;
    case Telephone:
        path.moveTo(6.5, 3);
        path.lineTo(9.5, 3);
        path.lineTo(11, 7.5);
        path.lineTo(8.8, 9);
        path.cubicTo(10, 11.5, 12.5, 14, 15, 15.2);
        path.lineTo(16.5, 13);
        path.lineTo(21, 14.5);
        path.lineTo(21, 17.5);
        path.cubicTo(21, 19.5, 19.5, 21, 17.5, 21);
        path.cubicTo(10, 20.5, 3.5, 14, 3, 6.5);
        // Ends on the starting point (6.5, 3) without closing the subpath; the round caps hide the
        // joint.
        path.cubicTo(3, 4.5, 4.5, 3, 6.5, 3);
        break;
    case PlayCircle:
    // The braces are required: later case labels may not jump past the initialisation of
    // `triangle`.
    case PlayCircleFilled: {
        QPainterPath triangle;
        triangle.moveTo(10, 8);
        triangle.lineTo(16, 12);
        triangle.lineTo(10, 16);
        triangle.closeSubpath();
        if (m_kind == PlayCircleFilled) {
            p->setPen(Qt::NoPen);
            p->setBrush(m_color);
            QPainterPath disc;
            disc.addEllipse(QPointF(12, 12), 10, 10);
            // The triangle is cut out of the disc, so whatever lies behind the item shows through
            // it.
            p->drawPath(disc.subtracted(triangle));
            return;
        }
        // The ring has to be drawn before the brush is set, or it would be filled as well.
        p->drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p->setBrush(m_color);
        p->drawPath(triangle);
        return;
    }
    case Download:
        path.moveTo(12, 3);
        path.lineTo(12, 15);
        path.moveTo(7, 10.5);
        path.lineTo(12, 15.5);
        path.lineTo(17, 10.5);
        path.moveTo(4, 16);
        path.lineTo(4, 20);
        path.lineTo(20, 20);
        path.lineTo(20, 16);
        break;
    case MusicNote:
        path.moveTo(9, 17.5);
        path.lineTo(9, 4.5);
        path.lineTo(19, 3);
        path.lineTo(19, 15.5);
        // The ellipse reaches 6.5 + 2.5 = 9, exactly where the left stem stands; the other one
        // meets its stem at 16.5 + 2.5 = 19.
        path.addEllipse(QPointF(6.5, 17.5), 2.5, 2.2);
        path.addEllipse(QPointF(16.5, 15.5), 2.5, 2.2);
        break;
    case Article:
        path.addRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
        path.moveTo(8, 8);
        path.lineTo(16, 8);
        path.moveTo(8, 12);
        path.lineTo(16, 12);
        path.moveTo(8, 16);
        path.lineTo(13, 16);
        break;
    case VideoOff:
        // Repeats the VideoCamera outline and adds a slash, so a change to one shape belongs in
        // both.
        path.addRoundedRect(QRectF(2.5, 6, 13, 12), 2, 2);
        path.moveTo(15.5, 10.5);
        path.lineTo(21.5, 7);
        path.lineTo(21.5, 17);
        path.lineTo(15.5, 13.5);
        path.moveTo(2, 3);
        path.lineTo(21, 21);
        break;
    case Back:
        path.moveTo(20, 12);
        path.lineTo(4.5, 12);
        path.moveTo(11, 5);
        path.lineTo(4, 12);
        path.lineTo(11, 19);
        break;
    }
    // Strokes the whole outline in one go, so a translucent colour does not darken where lines
    // cross. A kind without a case leaves the path empty and paints nothing.
    p->drawPath(path);
}

} // namespace vt
