/*
 * Draws a circular arc centred in the item. Each setter ignores an unchanged value, otherwise
 * stores it, emits the shared `changed` and calls update(), and the repaint that follows reads the
 * stored fields in paint().
 */
#include "core/ui/arc_item.h"

#include <QPainter>
#include <QPen>

namespace vt {

ArcItem::ArcItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ArcItem::setColor(const QColor& color)
{
    if (m_color == color) {
        return;
    }
    m_color = color;
    Q_EMIT changed();
    update();
}

void ArcItem::set(qreal& field, qreal value)
{
    if (qFuzzyCompare(field, value)) {
        return;
    }
    field = value;
    Q_EMIT changed();
    update();
}

void ArcItem::setStrokeWidth(qreal width)
{
    set(m_strokeWidth, width);
}

void ArcItem::setStartAngle(qreal angle)
{
    set(m_startAngle, angle);
}

void ArcItem::setSweepAngle(qreal angle)
{
    set(m_sweepAngle, angle);
}

void ArcItem::paint(QPainter* painter)
{
    const qreal side = std::min(width(), height());
    if (side <= m_strokeWidth || m_sweepAngle == 0) {
        return;
    }
    // Half the stroke falls on each side of the path, so the box shrinks to keep it inside: a 100
    // by 60 item with stroke 4 gets a 56 wide box at (22, 2).
    const qreal inset = m_strokeWidth / 2;
    const QRectF box((width() - side) / 2 + inset, (height() - side) / 2 + inset,
        side - m_strokeWidth, side - m_strokeWidth);
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    // QPainter counts in 1/16 degree from three o'clock, anticlockwise.
    const int start = qRound((90 - m_startAngle) * 16);
    // The minus makes the sweep clockwise: start 0 and sweep 90 give 1440 and -1440.
    const int span = qRound(-m_sweepAngle * 16);
    painter->drawArc(box, start, span);
}

} // namespace vt
