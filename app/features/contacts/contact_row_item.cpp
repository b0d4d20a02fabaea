#include "features/contacts/contact_row_item.h"

#include "core/ui/net_image.h"
#include "core/ui/row_parts.h"
#include "features/contacts/contact_book_model.h"

#include <QQmlEngine>

#include <cmath>

namespace vt {

namespace {

// The Theme tokens a contact row uses. Theme's values are fixed, so they are read once.
struct ContactRowPalette {
    QColor surface;
    QColor surfaceMuted;
    QColor pageBackground;
    QColor dividerStrong;
    QColor text;
    QColor textMuted;
    qreal fontSmall = 24;
    qreal fontSubhead = 30;
};

const ContactRowPalette& contactPaletteOf(QQmlEngine* engine)
{
    static ContactRowPalette palette;
    static bool read = false;
    if (!read && engine != nullptr) {
        if (QObject* theme = rowparts::theme(engine)) {
            const auto color
                = [theme](const char* name) { return theme->property(name).value<QColor>(); };
            palette.surface = color("surface");
            palette.surfaceMuted = color("surfaceMuted");
            palette.pageBackground = color("pageBackground");
            palette.dividerStrong = color("dividerStrong");
            palette.text = color("text");
            palette.textMuted = color("textMuted");
            palette.fontSmall = theme->property("rpxFontSizeSmall").toReal();
            palette.fontSubhead = theme->property("rpxFontSizeSubhead").toReal();
            read = true;
        }
    }
    return palette;
}

} // namespace

ContactRowItem::ContactRowItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    updateHeight();
}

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

void ContactRowItem::setUnit(qreal unit)
{
    if (qFuzzyCompare(m_unit, unit)) {
        return;
    }
    m_unit = unit;
    updateHeight();
    applyTitleFont();
    relayout();
    Q_EMIT unitChanged();
}

void ContactRowItem::updateHeight()
{
    setImplicitHeight(isHeader() ? 50 * m_unit : 96 * m_unit);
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
    const ContactRowPalette& p = contactPaletteOf(qmlEngine(this));
    if (isHeader()) {
        return p.pageBackground;
    }
    return m_highlighted ? p.dividerStrong : (m_hovered ? p.surfaceMuted : p.surface);
}

void ContactRowItem::relayout()
{
    if (isComponentComplete()) {
        polish();
    }
}

void ContactRowItem::findParts()
{
    if (m_name != nullptr) {
        return;
    }
    for (QQuickItem* child : childItems()) {
        const QString& name = child->objectName();
        if (name == u"rowBackground") {
            m_background = child;
        } else if (name == u"rowDivider") {
            m_divider = child;
        } else if (name == u"avatarPlaceholder") {
            m_placeholder = child;
            m_person = child->childItems().value(0);
        } else if (name == u"avatarPicture") {
            m_picture = child;
        } else if (name == u"rowTitle") {
            m_name = child;
        }
    }
}

// Set as soon as the kind or unit is known: while the row is being made this comes before
// its title is first laid out, which then happens once.
void ContactRowItem::applyTitleFont()
{
    findParts();
    const bool header = isHeader();
    if (m_name == nullptr || qmlEngine(this) == nullptr
        || (m_fontKind == int(header) && qFuzzyCompare(m_fontUnit, m_unit))) {
        return;
    }
    const ContactRowPalette& palette = contactPaletteOf(qmlEngine(this));
    rowparts::setPixelSize(m_name, (header ? palette.fontSmall : palette.fontSubhead) * m_unit);
    m_name->setProperty("color", header ? palette.textMuted : palette.text);
    m_fontKind = int(header);
    m_fontUnit = m_unit;
}

void ContactRowItem::componentComplete()
{
    QQuickItem::componentComplete();
    findParts();
    Q_ASSERT(m_background && m_divider && m_placeholder && m_person && m_picture && m_name);
    applyTitleFont();
    connect(m_picture, SIGNAL(statusChanged(QQuickImageBase::Status)), this,
        SLOT(pictureStatusChanged()));
    polish();
}

void ContactRowItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        relayout();
    }
}

void ContactRowItem::pictureStatusChanged()
{
    const bool ready = m_picture->property("status").toInt() == rowparts::kImageReady;
    m_picture->setVisible(isFriend() && ready);
    m_placeholder->setVisible(isFriend() && !ready);
}

QQuickItem* ContactRowItem::showPart(QPointer<QQuickItem>& slot, const char* file, bool shown)
{
    return rowparts::show(this, slot,
        QStringLiteral("qrc:/qt/qml/Vantorell/Contacts/") + QLatin1String(file), shown,
        { { QStringLiteral("row"), QVariant::fromValue<QObject*>(this) } });
}

void ContactRowItem::updatePolish()
{
    if (m_name == nullptr) {
        return;
    }
    const qreal u = m_unit;
    const ContactRowPalette& palette = contactPaletteOf(qmlEngine(this));
    const bool header = isHeader();
    const bool isFriendRow = isFriend();
    const qreal h = height();

    m_background->setSize(size());
    m_background->setProperty("color", color());
    const qreal dividerX = (isFriendRow ? 140 : 134) * u;
    m_divider->setVisible(!header);
    m_divider->setProperty("color", palette.pageBackground);
    m_divider->setPosition(QPointF(dividerX, h - 1));
    m_divider->setSize(QSizeF(width() - dividerX, 1));

    if (QQuickItem* tile
        = showPart(m_tile, "ContactRowTile.qml", m_kind == ContactBookModel::Entry)) {
        tile->setPosition(QPointF(30 * u, rowparts::centre(h) - rowparts::centre(tile->height())));
    }

    // A friend's picture through the shared image cache over its placeholder, and the online
    // dot over its corner.
    const qreal edge = 80 * u;
    const qreal avatarY = (h - edge) / 2;
    m_placeholder->setPosition(QPointF(30 * u, avatarY));
    m_placeholder->setSize(QSizeF(edge, edge));
    m_placeholder->setProperty("radius", m_circular ? edge / 2 : 10 * u);
    m_person->setProperty("size", edge * 0.6);
    m_person->setPosition(QPointF(rowparts::centre(edge) - rowparts::centre(m_person->width()),
        rowparts::centre(edge) - rowparts::centre(m_person->height())));
    m_picture->setPosition(QPointF(30 * u, avatarY));
    m_picture->setSize(QSizeF(edge, edge));
    // Cut and rounded off the GUI thread, at twice the edge so it stays sharp on dense screens.
    const int pixels = static_cast<int>(std::ceil(edge * 2));
    m_picture->setProperty("sourceSize", QSize(pixels, pixels));
    const QString source = !isFriendRow || m_avatar.isEmpty()
        ? QString()
        : NetImage::rounded(m_avatar, m_circular ? 1 : 10 * u / edge);
    m_picture->setProperty("source", QUrl(source));
    pictureStatusChanged();

    if (QQuickItem* dot
        = showPart(m_onlineDot, "ContactRowOnline.qml", isFriendRow && m_presence && m_online)) {
        dot->setPosition(
            QPointF(30 * u + edge + 6 * u - dot->width(), avatarY + edge + 6 * u - dot->height()));
    }

    QQuickItem* badge = showPart(
        m_badgePill, "ContactRowBadge.qml", m_key == u"newFriends" && !m_badge.isEmpty());
    if (badge != nullptr) {
        badge->setPosition(QPointF(width() - 60 * u - badge->width(),
            rowparts::centre(h) - rowparts::centre(badge->height())));
    }

    // The entry's or friend's name, or the header's letter.
    applyTitleFont();
    m_name->setObjectName(header ? QString() : QStringLiteral("rowTitle"));
    const qreal left = (header ? 30 : 134) * u;
    // Friends keep clear of the letter bar over the list's right edge.
    const qreal right = (badge != nullptr ? badge->x() : width()) - (isFriendRow ? 60 : 30) * u;
    m_name->setX(left);
    m_name->setWidth(right - left);
    m_name->setY(rowparts::centre(h) - rowparts::centre(m_name->height()));
}

} // namespace vt
