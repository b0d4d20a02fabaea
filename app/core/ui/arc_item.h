/*
 * Declares a painted QML item whose four properties share one notify signal, so a change to one of
 * them re-evaluates the bindings on the others too.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vt {

// An antialiased circular arc stroked inside the item (angles in degrees, 0 at twelve
// o'clock, clockwise). The spinner animates its angles.
class ArcItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    Q_PROPERTY(qreal startAngle READ startAngle WRITE setStartAngle NOTIFY changed)
    Q_PROPERTY(qreal sweepAngle READ sweepAngle WRITE setSweepAngle NOTIFY changed)
public:
    explicit ArcItem(QQuickItem* parent = nullptr);

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);
    [[nodiscard]] qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    [[nodiscard]] qreal startAngle() const { return m_startAngle; }
    void setStartAngle(qreal angle);
    [[nodiscard]] qreal sweepAngle() const { return m_sweepAngle; }
    void setSweepAngle(qreal angle);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    // Writes through the reference, so the three numeric setters share one compare, store, notify
    // and repaint path; `field` must be a member of this item.
    void set(qreal& field, qreal value);

    QColor m_color { Qt::black };
    // With these defaults the arc is a quarter circle from twelve to three o'clock.
    qreal m_strokeWidth = 2;
    qreal m_startAngle = 0;
    qreal m_sweepAngle = 90;
};

} // namespace vt
