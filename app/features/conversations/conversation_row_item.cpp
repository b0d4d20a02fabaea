/*
 * Keeps the values of one list row and lays the row out by hand. A setter stores its value and
 * asks for a layout; updatePolish() later reads the stored values together and places the parts,
 * each step using sizes measured by earlier ones. Lengths are written in units and multiplied by
 * unit(), so a new unit changes the height and the fonts too. The parts must be in place by the
 * time componentComplete() runs.
 */
#include "features/conversations/conversation_row_item.h"

#include "core/ui/row_parts.h"

#include <algorithm>

namespace vt {

ConversationRowItem::ConversationRowItem(QQuickItem* parent)
    : PaintedRow(QStringLiteral("qrc:/qt/qml/Vantorell/Conversations/"), true, parent)
{
    // The tile height at a unit of 1, there to be read until unitSet() or setFold() puts the
    // scaled height in its place.
    setImplicitHeight(126);
}

// An equal value returns early, costing no layout and no signal. Otherwise the member is stored
// before the signal goes out, so a handler reads the new value.
#define VT_ROW_SETTER(Setter, member, Type, signal)                                                \
    void ConversationRowItem::Setter(Type value)                                                   \
    {                                                                                              \
        if (member == value) {                                                                     \
            return;                                                                                \
        }                                                                                          \
        member = value;                                                                            \
        relayout();                                                                                \
        Q_EMIT signal();                                                                           \
    }

VT_ROW_SETTER(setKey, m_key, const QString&, keyChanged)
VT_ROW_SETTER(setExpanded, m_expanded, bool, expandedChanged)
VT_ROW_SETTER(setName, m_name, const QString&, nameChanged)
VT_ROW_SETTER(setAvatar, m_avatar, const QString&, avatarChanged)
VT_ROW_SETTER(setOnline, m_online, bool, onlineChanged)
VT_ROW_SETTER(setPrefix, m_prefix, const QString&, prefixChanged)
VT_ROW_SETTER(setPreview, m_preview, const QString&, previewChanged)
VT_ROW_SETTER(setLiveCall, m_liveCall, const QString&, liveCallChanged)
VT_ROW_SETTER(setTime, m_time, const QString&, timeChanged)
VT_ROW_SETTER(setBadge, m_badge, int, badgeChanged)
VT_ROW_SETTER(setCountText, m_countText, const QString&, countTextChanged)
VT_ROW_SETTER(setPinned, m_pinned, bool, pinnedChanged)
VT_ROW_SETTER(setSelected, m_selected, bool, selectedChanged)
VT_ROW_SETTER(setCircleAvatar, m_circleAvatar, bool, circleAvatarChanged)
VT_ROW_SETTER(setDesktop, m_desktop, bool, desktopChanged)
VT_ROW_SETTER(setOverlay, m_overlay, int, overlayChanged)
VT_ROW_SETTER(setHairline, m_hairline, qreal, hairlineChanged)

#undef VT_ROW_SETTER

// The height is the list's to read as soon as the row is made, before any layout pass.
void ConversationRowItem::setFold(bool fold)
{
    if (m_fold == fold) {
        return;
    }
    m_fold = fold;
    // A fresh row given false returned above and has no name yet; componentComplete() names it.
    setObjectName(fold ? QStringLiteral("foldRow") : QStringLiteral("conversationRow"));
    // Kept equal to the formula in unitSet(), as either may run last. At a unit of 0.5 a fold row
    // is 48 high and a tile 63.
    setImplicitHeight((fold ? 96 : 126) * unit());
    relayout();
    Q_EMIT foldChanged();
}

void ConversationRowItem::unitSet()
{
    setImplicitHeight((m_fold ? 96 : 126) * unit());
    applyFonts();
}

QColor ConversationRowItem::color() const
{
    const RowPalette& p = palette();
    const QColor base = m_pinned || m_selected ? p.surfaceMuted : p.surface;
    // Pressed shades the row everywhere; the pointer over it shades it only on desktop, and more
    // faintly.
    if (m_overlay == 2) {
        return tinted(base, p.hoverOverlay);
    }
    return m_overlay == 1 && m_desktop ? tinted(base, p.hoverOverlayFaint) : base;
}

// Set as soon as the unit is known: while the row is being made this comes before its texts
// complete, so setting a font costs them no layout.
void ConversationRowItem::applyFonts()
{
    // Reached from unitSet(), componentComplete() and updatePolish(), so it must bear being called
    // before the parts exist and again afterwards. The subtitle gets no colour here because its
    // colour depends on the live call, which updatePolish() knows.
    const RowParts& p = *parts();
    if (p.title() == nullptr || !fontsDue()) {
        return;
    }
    const RowPalette& colours = palette();
    rowparts::setPixelSize(p.title(), typeSize(colours.fontItem));
    rowparts::setPixelSize(p.subtitle(), typeSize(27));
    rowparts::setPixelSize(p.corner(), typeSize(colours.fontSmall));
    p.title()->setProperty("color", colours.text);
    p.corner()->setProperty("color", colours.textHint);
}

void ConversationRowItem::componentComplete()
{
    PaintedRow::componentComplete();
    // Empty unless setFold(true) already named the row, and that name must stay.
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("conversationRow"));
    }
    const RowParts& p = *parts();
    Q_ASSERT(p.background() && p.divider() && p.placeholder() && p.picture() && p.title()
        && p.subtitle() && p.corner());
    applyFonts();
    polish();
}

QQuickItem* ConversationRowItem::showTilePart(
    QPointer<QQuickItem>& slot, const char* file, bool shown)
{
    // Read before showPart(), which can fill the slot. A part made just now got the unit as an
    // initial property; one kept from earlier may still hold an old unit and is given the current
    // one.
    const bool made = !slot.isNull();
    QQuickItem* item = showPart(slot, file, shown, { { QStringLiteral("unit"), unit() } });
    if (item != nullptr && made) {
        item->setProperty("unit", unit());
    }
    return item;
}

void ConversationRowItem::updatePolish()
{
    const RowParts& p = *parts();
    QQuickItem* nameText = p.title();
    QQuickItem* previewText = p.subtitle();
    QQuickItem* timeText = p.corner();
    if (nameText == nullptr) {
        return;
    }
    const qreal u = unit();
    const RowPalette& colours = palette();

    // The fold row covers the row with its own; a fold row shows nothing of a tile.
    if (QQuickItem* fold = showTilePart(m_foldPart, "FoldPinnedRow.qml", m_fold)) {
        fold->setProperty("expanded", m_expanded);
        fold->setProperty("pressed", m_overlay == 2);
        // Lifted above the sibling parts, which stay at their own places underneath.
        fold->setZ(1);
        fold->setSize(size());
    }

    p.background()->setSize(size());
    p.background()->setProperty("color", color());
    // The divider, indented past the picture.
    p.divider()->setVisible(!m_fold);
    p.divider()->setProperty("color", colours.dividerStrong);
    // 142 is 30 + 80 + 6 + 26, the same left edge as textX below; change them together.
    const qreal dividerX = 142 * u;
    p.divider()->setPosition(QPointF(dividerX, height() - m_hairline));
    p.divider()->setSize(QSizeF(width() - dividerX, m_hairline));

    const qreal edge = 80 * u;
    placeAvatar(QPointF(30 * u, 20 * u), edge, 10 * u, m_circleAvatar, m_avatar, !m_fold);

    if (QQuickItem* dot = showTilePart(m_onlineDot, "TileOnline.qml", m_online && !m_fold)) {
        // The dot's right and bottom edges lie 6 units beyond the picture's, whatever the dot's
        // own size.
        dot->setPosition(
            QPointF(30 * u + edge + 6 * u - dot->width(), 20 * u + edge + 6 * u - dot->height()));
    }

    // Sized before they take their texts, so each text is laid out once.
    applyFonts();

    // Time and badge, right-aligned.
    setText(timeText, m_time);
    // The text is set first because its width decides where the right-aligned item starts.
    timeText->setPosition(QPointF(width() - 30 * u - timeText->width(), 20 * u));
    QQuickItem* badge = nullptr;
    // The three conditions exclude each other, so at most one part becomes the badge. All three
    // calls still run, since that is how a part shown for an earlier value gets hidden.
    if (QQuickItem* muted = showTilePart(m_mutedIcon, "TileMuted.qml", m_badge == 1)) {
        badge = muted;
    }
    if (QQuickItem* dot = showTilePart(m_dot, "TileDot.qml", m_badge == 2 || m_badge == 3)) {
        dot->setProperty("red", m_badge == 2);
        badge = dot;
    }
    if (QQuickItem* count = showTilePart(m_count, "TileCount.qml", m_badge == 4)) {
        count->setProperty("text", m_countText);
        badge = count;
    }
    const qreal badgeWidth = badge != nullptr ? badge->width() : 0;
    if (badge != nullptr) {
        // The box under the time that the badge is centred in.
        const qreal box = m_badge == 1 ? 30 * u : 36 * u;
        // Dots sit 4 units further in from the right edge than the other badges. A badge 20 high
        // in the 36 box starts 8 below the top of that box.
        badge->setPosition(
            QPointF(width() - 30 * u - (m_badge == 2 || m_badge == 3 ? 4 * u : 0) - badgeWidth,
                timeText->y() + timeText->height() + 6 * u + (box - badge->height()) / 2));
    }

    const qreal textX = 30 * u + edge + 6 * u + 26 * u;
    // The right column takes the wider of time and badge, and never less than 34 units. At a unit
    // of 1, a row 750 wide with a time of 80 and a badge of 40 leaves 750 - 30 - 80 - 16 - 142 =
    // 482 for the text.
    const qreal side = std::max({ timeText->width(), badgeWidth, 34 * u });
    const qreal textWidth = width() - 30 * u - side - 16 * u - textX;

    QQuickItem* prefix = showTilePart(m_prefixText, "TilePrefix.qml", !m_prefix.isEmpty());
    if (prefix != nullptr) {
        // The prefix whole when it fits: the preview after it is what gives way.
        prefix->setProperty("maxWidth", textWidth);
        prefix->setProperty("text", m_prefix);
        prefix->setX(textX);
    }
    QQuickItem* call = showTilePart(m_callIcon, "TileCallIcon.qml", !m_liveCall.isEmpty());
    if (call != nullptr) {
        call->setX(prefix != nullptr ? prefix->x() + prefix->width() + 8 * u : textX);
    }

    const bool live = !m_liveCall.isEmpty();
    previewText->setObjectName(
        live ? QStringLiteral("tileLiveCall") : QStringLiteral("tilePreview"));
    previewText->setProperty("color", live ? colours.accentText : colours.textSecondary);
    // The line starts after the last part shown before it: call icon, else prefix, else the
    // column's edge. With a text width of 482 and a prefix 100 wide, it starts at 142 + 100 + 8 =
    // 250 and is 142 + 482 - 250 = 374 wide.
    const qreal previewX = call != nullptr ? call->x() + call->width() + 8 * u
        : prefix != nullptr                ? prefix->x() + prefix->width() + 8 * u
                                           : textX;
    previewText->setX(previewX);
    previewText->setWidth(textX + textWidth - previewX);
    setText(previewText, live ? m_liveCall : m_preview);

    nameText->setX(textX);
    nameText->setWidth(textWidth);
    setText(nameText, m_name);

    // The tallest of the three sets the line's height, and each is then centred in it.
    const qreal lineHeight = std::max({ previewText->height(),
        prefix != nullptr ? prefix->height() : 0, call != nullptr ? call->height() : 0 });
    const qreal nameHeight = nameText->height();
    // Name and second line are centred as one block in a band 86 units high that starts at 20.
    // With a name of 40 and a line of 34, the name goes to 20 + (86 - 80) / 2 = 23 and the line to
    // 69.
    nameText->setY(20 * u + (86 * u - (nameHeight + 6 * u + lineHeight)) / 2);
    const qreal lineY = nameText->y() + nameHeight + 6 * u;
    previewText->setY(lineY + (lineHeight - previewText->height()) / 2);
    if (prefix != nullptr) {
        prefix->setY(lineY + (lineHeight - prefix->height()) / 2);
    }
    if (call != nullptr) {
        call->setY(lineY + (lineHeight - call->height()) / 2);
    }
}

} // namespace vt
