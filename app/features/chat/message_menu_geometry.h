#pragma once

#include <QPointF>
#include <QSizeF>
#include <QVariantMap>

namespace vt {

// Where the floating message menu stands: a card of icon cells, five to a row, above the
// pressed point when it fits under the top margin, else below it, with a small triangle
// that points at the pressed place. Every length is in design units times `unit`.
struct MessageMenuGeometry {
    static constexpr int kPerRow = 5;
    static constexpr qreal kCellWidth = 112;
    static constexpr qreal kRowHeight = 150;
    static constexpr qreal kInset = 12;
    static constexpr qreal kDivider = 2;
    static constexpr qreal kTailHeight = 16;
    static constexpr qreal kGap = 10;
    static constexpr qreal kMargin = 16;
    static constexpr qreal kTipMargin = 28;
    static constexpr qreal kTipHalfWidth = 11;

    int columns = 0;
    int rows = 0;
    qreal width = 0;
    qreal height = 0;
    // The card stands above the pressed point (its triangle points down).
    bool above = false;
    qreal left = 0;
    qreal top = 0;
    // The triangle's tip, from the card's left edge.
    qreal tipX = 0;

    // `anchor` and `screen` in px, in the same coordinates; `topInset` the system's top
    // padding in px; `unit` px per design unit.
    [[nodiscard]] static MessageMenuGeometry compute(
        QPointF anchor, int count, QSizeF screen, qreal topInset = 0, qreal unit = 1);

    [[nodiscard]] QVariantMap toMap() const;
};

} // namespace vt
