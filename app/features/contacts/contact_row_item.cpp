/*
 * Sizes, colours and places the parts of one contact book row. The setters store a value and ask
 * for a layout; updatePolish then reads all the current values in one pass, so the order in which
 * properties arrive does not matter to it. Kind and unit also decide the row's height and title
 * font, which are updated at once instead of waiting for that pass.
 */
#include "features/contacts/contact_row_item.h"

#include "core/ui/row_parts.h"
#include "features/contacts/contact_book_model.h"

namespace vt {

ContactRowItem::ContactRowItem(QQuickItem* parent)
    : PaintedRow(QStringLiteral("qrc:/qt/qml/Vantorell/Contacts/"), true, parent)
{
    // The default kind 0 is Entry, and setKind(0) returns early, so an entry row cannot count on
    // setKind for its height.
    updateHeight();
}

// An equal value returns before the layout request and the signal. The signal comes last, so its
// handlers read the new value. setKind is written out by hand because it must also update the
// height and the font.
#define VT_CONTACT_SETTER(Setter, member, Type, signal)                                            \
    void ContactRowItem::Setter(Type value)                                                        \
    {                                                                                              \
        if (member == value) {                                                                     \
            return;                                                                                \
        }                                                                                          \
        member = value;                                                                            \
        relayout();                                                                                \
        Q_EMIT signal();                                                                           \
    }

VT_CONTACT_SETTER(setIndex, m_index, int, indexChanged)
VT_CONTACT_SETTER(setKey, m_key, const QString&, keyChanged)
VT_CONTACT_SETTER(setTitle, m_title, const QString&, titleChanged)
VT_CONTACT_SETTER(setTitleKey, m_titleKey, const QString&, titleKeyChanged)
VT_CONTACT_SETTER(setAvatar, m_avatar, const QString&, avatarChanged)
VT_CONTACT_SETTER(setOnline, m_online, bool, onlineChanged)
VT_CONTACT_SETTER(setIcon, m_icon, const QString&, iconChanged)
VT_CONTACT_SETTER(setTileColor, m_tileColor, const QString&, tileColorChanged)
VT_CONTACT_SETTER(setHighlighted, m_highlighted, bool, highlightedChanged)
VT_CONTACT_SETTER(setCircular, m_circular, bool, circularChanged)
VT_CONTACT_SETTER(setPresence, m_presence, bool, presenceChanged)
VT_CONTACT_SETTER(setBadge, m_badge, const QString&, badgeChanged)
VT_CONTACT_SETTER(setHovered, m_hovered, bool, hoveredChanged)

#undef VT_CONTACT_SETTER

// The height is the list's to read as soon as the row is made, before any layout pass.
void ContactRowItem::setKind(int kind)
{
    if (m_kind == kind) {
        return;
    }
    m_kind = kind;
    updateHeight();
    applyTitleFont();
    relayout();
    Q_EMIT kindChanged();
}

void ContactRowItem::unitSet()
{
    updateHeight();
    applyTitleFont();
}

void ContactRowItem::updateHeight()
{
    // At unit 0.5 a header is 25 high, an entry or friend row 48.
    setImplicitHeight(isHeader() ? 50 * unit() : 96 * unit());
}

bool ContactRowItem::isHeader() const
{
    return m_kind == ContactBookModel::Header;
}

bool ContactRowItem::isFriend() const
{
    return m_kind == ContactBookModel::Friend;
}

QColor ContactRowItem::color() const
{
    const RowPalette& p = palette();
    if (isHeader()) {
        return p.pageBackground;
    }
    // The highlight wins over hovering, and a header, answered above, shows neither.
    return m_highlighted ? p.dividerStrong : (m_hovered ? p.surfaceMuted : p.surface);
}

// Set as soon as the kind or unit is known: while the row is being made this comes before
// its title is first laid out, which then happens once.
void ContactRowItem::applyTitleFont()
{
    QQuickItem* title = parts()->title();
    const bool header = isHeader();
    // The title is tested first, so fontsDue is not asked while there is nothing to set. The
    // header flag is passed along because the two looks differ in size and colour.
    if (title == nullptr || !fontsDue(int(header))) {
        return;
    }
    const RowPalette& colours = palette();
    rowparts::setPixelSize(title, typeSize(header ? colours.fontSmall : colours.fontSubhead));
    title->setProperty("color", header ? colours.textMuted : colours.text);
}

void ContactRowItem::componentComplete()
{
    PaintedRow::componentComplete();
    const RowParts& p = *parts();
    // The row's QML file has to supply these five parts. updatePolish tests only the title for
    // null and uses the background and the divider directly.
    Q_ASSERT(p.background() && p.divider() && p.placeholder() && p.picture() && p.title());
    applyTitleFont();
    polish();
}

QQuickItem* ContactRowItem::showRowPart(QPointer<QQuickItem>& slot, const char* file, bool shown)
{
    // Hands this item to the part under the name "row", typed as a plain QObject pointer.
    return showPart(
        slot, file, shown, { { QStringLiteral("row"), QVariant::fromValue<QObject*>(this) } });
}

void ContactRowItem::updatePolish()
{
    const RowParts& p = *parts();
    QQuickItem* title = p.title();
    if (title == nullptr) {
        return;
    }
    const qreal u = unit();
    const RowPalette& colours = palette();
    const bool header = isHeader();
    const bool isFriendRow = isFriend();
    const qreal h = height();

    p.background()->setSize(size());
    p.background()->setProperty("color", color());
    // The line runs from here to the right edge and stays 1 high whatever the unit. At unit 0.5
    // and width 400 a friend's divider starts at 70 and is 330 long.
    const qreal dividerX = (isFriendRow ? 140 : 134) * u;
    p.divider()->setVisible(!header);
    p.divider()->setProperty("color", colours.pageBackground);
    p.divider()->setPosition(QPointF(dividerX, h - 1));
    p.divider()->setSize(QSizeF(width() - dividerX, 1));

    if (QQuickItem* tile
        = showRowPart(m_tile, "ContactRowTile.qml", m_kind == ContactBookModel::Entry)) {
        tile->setPosition(QPointF(30 * u, rowparts::centre(h) - rowparts::centre(tile->height())));
    }

    // A friend's picture over its placeholder, and the online dot over its corner.
    const qreal edge = 80 * u;
    // In a row of 96 units the 80 unit picture leaves 8 units above and below.
    const qreal avatarY = (h - edge) / 2;
    placeAvatar(QPointF(30 * u, avatarY), edge, 10 * u, m_circular, m_avatar, isFriendRow);

    // Three conditions must hold: a friend row, a page that shows presence, and a friend who is
    // online.
    if (QQuickItem* dot
        = showRowPart(m_onlineDot, "ContactRowOnline.qml", isFriendRow && m_presence && m_online)) {
        // The dot's right and bottom edges lie 6 units outside the picture's. The picture ends at
        // 110 units across, so the dot ends at 116.
        dot->setPosition(
            QPointF(30 * u + edge + 6 * u - dot->width(), avatarY + edge + 6 * u - dot->height()));
    }

    // Tied to the row's key, not its kind, so the other entries never get a badge. An empty text
    // means there is none to show.
    QQuickItem* badge = showRowPart(
        m_badgePill, "ContactRowBadge.qml", m_key == u"newFriends" && !m_badge.isEmpty());
    if (badge != nullptr) {
        badge->setPosition(QPointF(width() - 60 * u - badge->width(),
            rowparts::centre(h) - rowparts::centre(badge->height())));
    }

    // The entry's or friend's name, or the header's letter.
    applyTitleFont();
    // Headers give up the name, so a lookup of "rowTitle" matches entry and friend titles only.
    title->setObjectName(header ? QString() : QStringLiteral("rowTitle"));
    const qreal left = (header ? 30 : 134) * u;
    // Friends keep clear of the letter bar over the list's right edge.
    const qreal right = (badge != nullptr ? badge->x() : width()) - (isFriendRow ? 60 : 30) * u;
    // Example for a friend at unit 0.5 and width 400: left is 67, right is 400 - 30 = 370, so the
    // title gets 303. With a badge, the title ends 30 units before it.
    title->setX(left);
    title->setWidth(right - left);
    // Set last, because the title's height can depend on the font and width given above.
    title->setY(rowparts::centre(h) - rowparts::centre(title->height()));
}

} // namespace vt
