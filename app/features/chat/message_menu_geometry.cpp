/*
 * Sizes the menu card from its cell count first, since the side, left edge and triangle tip all
 * follow from that size.
 */
#include "features/chat/message_menu_geometry.h"

#include <algorithm>

namespace vt {

MessageMenuGeometry MessageMenuGeometry::compute(
    QPointF anchor, int count, QSizeF screen, qreal topInset, qreal unit)
{
    MessageMenuGeometry g;
    const int n = std::max(count, 0);
    g.columns = std::min(n, kPerRow);
    // Rounds up: 7 cells give (7 + 4) / 5 = 2 rows, and 0 cells give none.
    g.rows = (n + kPerRow - 1) / kPerRow;
    g.width = (g.columns * kCellWidth + 2 * kInset) * unit;
    g.height = (g.rows * kRowHeight + std::max(g.rows - 1, 0) * kDivider + 2 * kInset) * unit;

    const qreal tail = kTailHeight * unit;
    const qreal gap = kGap * unit;
    const qreal margin = kMargin * unit;
    const qreal aboveTop = anchor.y() - g.height - tail - gap;
    g.above = aboveTop >= topInset + margin;
    g.top = g.above ? aboveTop : anchor.y() + gap;

    // On a screen too narrow for the card this falls back to margin, as clamp needs an upper bound
    // no lower than its lower one.
    const qreal rightmost = std::max(margin, screen.width() - g.width - margin);
    g.left = std::clamp(anchor.x() - g.width / 2, margin, rightmost);
    const qreal tipMargin = kTipMargin * unit;
    // Measured from the clamped left, so the tip still follows the anchor when the card is pushed
    // sideways.
    g.tipX = std::clamp(anchor.x() - g.left, tipMargin, std::max(tipMargin, g.width - tipMargin));
    return g;
}

QVariantMap MessageMenuGeometry::toMap() const
{
    return {
        { QStringLiteral("columns"), columns },
        { QStringLiteral("rows"), rows },
        { QStringLiteral("width"), width },
        { QStringLiteral("height"), height },
        { QStringLiteral("above"), above },
        { QStringLiteral("left"), left },
        { QStringLiteral("top"), top },
        { QStringLiteral("tipX"), tipX },
    };
}

} // namespace vt
