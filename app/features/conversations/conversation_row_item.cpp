#include "features/conversations/conversation_row_item.h"

#include "core/ui/net_image.h"
#include "core/ui/row_parts.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// The Theme tokens a row uses. Theme's values are fixed, so they are read once.
struct RowPalette {
    QColor surface;
    QColor surfaceMuted;
    QColor hoverOverlay;
    QColor hoverOverlayFaint;
    QColor text;
    QColor textSecondary;
    QColor textHint;
    QColor accentText;
    QColor dividerStrong;
    qreal fontItem = 31;
    qreal fontSmall = 24;
};

const RowPalette& paletteOf(QQmlEngine* engine)
{
    static RowPalette palette;
    static bool read = false;
    if (!read && engine != nullptr) {
        if (QObject* theme = rowparts::theme(engine)) {
            const auto color
                = [theme](const char* name) { return theme->property(name).value<QColor>(); };
            palette.surface = color("surface");
            palette.surfaceMuted = color("surfaceMuted");
            palette.hoverOverlay = color("hoverOverlay");
            palette.hoverOverlayFaint = color("hoverOverlayFaint");
            palette.text = color("text");
            palette.textSecondary = color("textSecondary");
            palette.textHint = color("textHint");
            palette.accentText = color("accentText");
            palette.dividerStrong = color("dividerStrong");
            palette.fontItem = theme->property("rpxFontSizeItem").toReal();
            palette.fontSmall = theme->property("rpxFontSizeSmall").toReal();
            read = true;
        }
    }
    return palette;
}

// As Qt.tint: `tint` laid over `base` by its alpha.
QColor tinted(const QColor& base, const QColor& tint)
{
    if (tint.alpha() == 255) {
        return tint;
    }
    if (tint.alpha() == 0) {
        return base;
    }
    const qreal a = tint.alphaF();
    const qreal inv = 1.0 - a;
    return QColor::fromRgbF(float(tint.redF() * a + base.redF() * inv),
        float(tint.greenF() * a + base.greenF() * inv),
        float(tint.blueF() * a + base.blueF() * inv), float(a + inv * base.alphaF()));
}

void setText(QQuickItem* text, const QString& value)
{
    text->setProperty("text", value);
}

} // namespace

ConversationRowItem::ConversationRowItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    setImplicitHeight(126);
}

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
    setObjectName(fold ? QStringLiteral("foldRow") : QStringLiteral("conversationRow"));
    setImplicitHeight((fold ? 96 : 126) * m_unit);
    relayout();
    Q_EMIT foldChanged();
}

void ConversationRowItem::setUnit(qreal unit)
{
    if (qFuzzyCompare(m_unit, unit)) {
        return;
    }
    m_unit = unit;
    setImplicitHeight((m_fold ? 96 : 126) * m_unit);
    applyFonts();
    relayout();
    Q_EMIT unitChanged();
}

QColor ConversationRowItem::color() const
{
    const RowPalette& p = paletteOf(qmlEngine(this));
    const QColor base = m_pinned || m_selected ? p.surfaceMuted : p.surface;
    if (m_overlay == 2) {
        return tinted(base, p.hoverOverlay);
    }
    return m_overlay == 1 && m_desktop ? tinted(base, p.hoverOverlayFaint) : base;
}

void ConversationRowItem::relayout()
{
    if (isComponentComplete()) {
        polish();
    }
}

void ConversationRowItem::findParts()
{
    if (m_nameText != nullptr) {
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
        } else if (name == u"tileName") {
            m_nameText = child;
        } else if (name == u"tilePreview") {
            m_previewText = child;
        } else if (name == u"tileTime") {
            m_timeText = child;
        }
    }
}

// Set as soon as the unit is known: while the row is being made this comes before its texts
// complete, so setting a font costs them no layout.
void ConversationRowItem::applyFonts()
{
    findParts();
    if (m_nameText == nullptr || qmlEngine(this) == nullptr || qFuzzyCompare(m_fontUnit, m_unit)) {
        return;
    }
    const RowPalette& palette = paletteOf(qmlEngine(this));
    rowparts::setPixelSize(m_nameText, palette.fontItem * m_unit);
    rowparts::setPixelSize(m_previewText, 27 * m_unit);
    rowparts::setPixelSize(m_timeText, palette.fontSmall * m_unit);
    m_nameText->setProperty("color", palette.text);
    m_timeText->setProperty("color", palette.textHint);
    m_fontUnit = m_unit;
}

void ConversationRowItem::componentComplete()
{
    QQuickItem::componentComplete();
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("conversationRow"));
    }
    findParts();
    Q_ASSERT(m_background && m_divider && m_placeholder && m_person && m_picture && m_nameText
        && m_previewText && m_timeText);
    applyFonts();
    connect(m_picture, SIGNAL(statusChanged(QQuickImageBase::Status)), this,
        SLOT(pictureStatusChanged()));
    polish();
}

void ConversationRowItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        relayout();
    }
}

void ConversationRowItem::pictureStatusChanged()
{
    const bool ready = m_picture->property("status").toInt() == rowparts::kImageReady;
    m_picture->setVisible(!m_fold && ready);
    m_placeholder->setVisible(!m_fold && !ready);
}

QQuickItem* ConversationRowItem::showPart(QPointer<QQuickItem>& slot, const char* file, bool shown)
{
    const bool made = !slot.isNull();
    QQuickItem* item = rowparts::show(this, slot,
        QStringLiteral("qrc:/qt/qml/Vantorell/Conversations/") + QLatin1String(file), shown,
        { { QStringLiteral("unit"), m_unit } });
    if (item != nullptr && made) {
        item->setProperty("unit", m_unit);
    }
    return item;
}

void ConversationRowItem::updatePolish()
{
    if (m_nameText == nullptr) {
        return;
    }
    const qreal u = m_unit;
    const RowPalette& palette = paletteOf(qmlEngine(this));
    const bool ready = m_picture->property("status").toInt() == rowparts::kImageReady;

    // The fold row covers the row with its own; a fold row shows nothing of a tile.
    if (QQuickItem* fold = showPart(m_foldPart, "FoldPinnedRow.qml", m_fold)) {
        fold->setProperty("expanded", m_expanded);
        fold->setProperty("pressed", m_overlay == 2);
        fold->setZ(1);
        fold->setSize(size());
    }

    m_background->setSize(size());
    m_background->setProperty("color", color());
    // The divider, indented past the picture.
    m_divider->setVisible(!m_fold);
    m_divider->setProperty("color", palette.dividerStrong);
    const qreal dividerX = 142 * u;
    m_divider->setPosition(QPointF(dividerX, height() - m_hairline));
    m_divider->setSize(QSizeF(width() - dividerX, m_hairline));

    const qreal edge = 80 * u;
    m_placeholder->setVisible(!m_fold && !ready);
    m_placeholder->setPosition(QPointF(30 * u, 20 * u));
    m_placeholder->setSize(QSizeF(edge, edge));
    m_placeholder->setProperty("radius", m_circleAvatar ? edge / 2 : 10 * u);
    m_person->setProperty("size", edge * 0.6);
    m_person->setPosition(QPointF(rowparts::centre(edge) - rowparts::centre(m_person->width()),
        rowparts::centre(edge) - rowparts::centre(m_person->height())));

    // Cut and rounded off the GUI thread, at twice the edge so it stays sharp on dense screens.
    m_picture->setPosition(QPointF(30 * u, 20 * u));
    m_picture->setSize(QSizeF(edge, edge));
    const int pixels = static_cast<int>(std::ceil(edge * 2));
    m_picture->setProperty("sourceSize", QSize(pixels, pixels));
    const QString source = m_fold || m_avatar.isEmpty()
        ? QString()
        : NetImage::rounded(m_avatar, m_circleAvatar ? 1 : 10 * u / edge);
    m_picture->setProperty("source", QUrl(source));
    pictureStatusChanged();

    if (QQuickItem* dot = showPart(m_onlineDot, "TileOnline.qml", m_online && !m_fold)) {
        dot->setPosition(
            QPointF(30 * u + edge + 6 * u - dot->width(), 20 * u + edge + 6 * u - dot->height()));
    }

    // Sized before they take their texts, so each text is laid out once.
    applyFonts();

    // Time and badge, right-aligned.
    setText(m_timeText, m_time);
    m_timeText->setPosition(QPointF(width() - 30 * u - m_timeText->width(), 20 * u));
    QQuickItem* badge = nullptr;
    if (QQuickItem* muted = showPart(m_mutedIcon, "TileMuted.qml", m_badge == 1)) {
        badge = muted;
    }
    if (QQuickItem* dot = showPart(m_dot, "TileDot.qml", m_badge == 2 || m_badge == 3)) {
        dot->setProperty("red", m_badge == 2);
        badge = dot;
    }
    if (QQuickItem* count = showPart(m_count, "TileCount.qml", m_badge == 4)) {
        count->setProperty("text", m_countText);
        badge = count;
    }
    const qreal badgeWidth = badge != nullptr ? badge->width() : 0;
    if (badge != nullptr) {
        // The box under the time that the badge is centred in.
        const qreal box = m_badge == 1 ? 30 * u : 36 * u;
        badge->setPosition(
            QPointF(width() - 30 * u - (m_badge == 2 || m_badge == 3 ? 4 * u : 0) - badgeWidth,
                m_timeText->y() + m_timeText->height() + 6 * u + (box - badge->height()) / 2));
    }

    const qreal textX = 30 * u + edge + 6 * u + 26 * u;
    const qreal side = std::max({ m_timeText->width(), badgeWidth, 34 * u });
    const qreal textWidth = width() - 30 * u - side - 16 * u - textX;

    QQuickItem* prefix = showPart(m_prefixText, "TilePrefix.qml", !m_prefix.isEmpty());
    if (prefix != nullptr) {
        // The prefix whole when it fits: the preview after it is what gives way.
        prefix->setProperty("maxWidth", textWidth);
        prefix->setProperty("text", m_prefix);
        prefix->setX(textX);
    }
    QQuickItem* call = showPart(m_callIcon, "TileCallIcon.qml", !m_liveCall.isEmpty());
    if (call != nullptr) {
        call->setX(prefix != nullptr ? prefix->x() + prefix->width() + 8 * u : textX);
    }

    const bool live = !m_liveCall.isEmpty();
    m_previewText->setObjectName(
        live ? QStringLiteral("tileLiveCall") : QStringLiteral("tilePreview"));
    m_previewText->setProperty("color", live ? palette.accentText : palette.textSecondary);
    const qreal previewX = call != nullptr ? call->x() + call->width() + 8 * u
        : prefix != nullptr                ? prefix->x() + prefix->width() + 8 * u
                                           : textX;
    m_previewText->setX(previewX);
    m_previewText->setWidth(textX + textWidth - previewX);
    setText(m_previewText, live ? m_liveCall : m_preview);

    m_nameText->setX(textX);
    m_nameText->setWidth(textWidth);
    setText(m_nameText, m_name);

    const qreal lineHeight = std::max({ m_previewText->height(),
        prefix != nullptr ? prefix->height() : 0, call != nullptr ? call->height() : 0 });
    const qreal nameHeight = m_nameText->height();
    m_nameText->setY(20 * u + (86 * u - (nameHeight + 6 * u + lineHeight)) / 2);
    const qreal lineY = m_nameText->y() + nameHeight + 6 * u;
    m_previewText->setY(lineY + (lineHeight - m_previewText->height()) / 2);
    if (prefix != nullptr) {
        prefix->setY(lineY + (lineHeight - prefix->height()) / 2);
    }
    if (call != nullptr) {
        call->setY(lineY + (lineHeight - call->height()) / 2);
    }
}

} // namespace vt
