/*
 * Holds the machinery that painted list rows share. Setters and size changes end in relayout(),
 * which asks Qt Quick for one polish pass, where a subclass does its layout. During that pass the
 * subclass can use typeSize(), fontsDue(), showPart() and placeAvatar() to fill the parts held by
 * RowParts. The picture and placeholder have to be declared before componentComplete(), which
 * connects the one and puts the person icon in the other. Colours and sizes come from one palette
 * shared by all rows.
 */
#include "core/ui/painted_row.h"

#include "core/ui/kit_icon.h"
#include "core/ui/net_image.h"
#include "core/ui/row_parts.h"

#include <QQmlEngine>

#include <cmath>

namespace vt {

// One copy serves the whole process, filled from the first engine whose theme can be had. Until
// then callers get the defaults of the struct, whose colours are invalid, and a later call tries
// again.
const RowPalette& RowPalette::of(QQmlEngine* engine)
{
    static RowPalette palette;
    static bool read = false;
    if (!read && engine != nullptr) {
        if (QObject* theme = rowparts::theme(engine)) {
            const auto color
                = [theme](const char* name) { return theme->property(name).value<QColor>(); };
            const auto real = [theme](const char* name) { return theme->property(name).toReal(); };
            palette.surface = color("surface");
            palette.surfaceMuted = color("surfaceMuted");
            palette.pageBackground = color("pageBackground");
            palette.hoverOverlay = color("hoverOverlay");
            palette.hoverOverlayFaint = color("hoverOverlayFaint");
            palette.text = color("text");
            palette.textSecondary = color("textSecondary");
            palette.textTertiary = color("textTertiary");
            palette.textHint = color("textHint");
            palette.textMuted = color("textMuted");
            palette.textPlaceholder = color("textPlaceholder");
            palette.accentText = color("accentText");
            palette.dividerStrong = color("dividerStrong");
            palette.border = color("border");
            palette.bubbleMine = color("bubbleMine");
            palette.bubbleTheirs = color("bubbleTheirs");
            palette.fontItem = real("rpxFontSizeItem");
            palette.fontSmall = real("rpxFontSizeSmall");
            palette.fontCaption = real("rpxFontSizeCaption");
            palette.fontSubhead = real("rpxFontSizeSubhead");
            palette.radiusSmall = real("rpxRadiusSmall");
            palette.radiusMedium = real("rpxRadiusMedium");
            // Each pair names a design size and the desktop size that replaces it. The design
            // sizes must ascend, because desktopFontSize() stops at the first step that fits.
            const std::array<std::pair<const char*, const char*>, 6> steps { {
                { "rpxFontSizeCaption", "fontSizeCaption" },
                { "rpxFontSizeFootnote", "fontSizeFootnote" },
                { "rpxFontSizeBody", "fontSizeBody" },
                { "rpxFontSizeSubhead", "fontSizeSubhead" },
                { "rpxFontSizeDialog", "fontSizeLarge" },
                { "rpxFontSizeTitle", "fontSizeTitle" },
            } };
            for (std::size_t i = 0; i < steps.size(); ++i) {
                palette.desktopSteps[i] = { real(steps[i].first), real(steps[i].second) };
            }
            palette.desktopLargest = real("fontSizeHeadline");
            read = true;
        }
    }
    return palette;
}

// With the default steps, 24 is above 22 but within 26, so it shows at 13; 35 is above the last
// step, 34, and shows at 20.
qreal RowPalette::desktopFontSize(qreal designSize) const
{
    for (const TypeStep& step : desktopSteps) {
        if (designSize <= step.upTo) {
            return step.size;
        }
    }
    return desktopLargest;
}

RowParts::RowParts(QQuickItem* row)
    : QObject(row)
    , m_row(row)
{
}

// An item that already has a parent item, such as a text inside a bubble, stays there.
void RowParts::take(QQuickItem*& slot, QQuickItem* item)
{
    if (slot == item) {
        return;
    }
    slot = item;
    if (item != nullptr && item->parentItem() == nullptr) {
        item->setParentItem(m_row);
    }
    Q_EMIT changed();
}

PaintedRow::PaintedRow(QString partsFolder, bool followsHeight, QQuickItem* parent)
    : QQuickItem(parent)
    , m_partsFolder(std::move(partsFolder))
    , m_parts(new RowParts(this))
    , m_followsHeight(followsHeight)
{
}

void PaintedRow::setUnit(qreal unit)
{
    if (qFuzzyCompare(m_unit, unit)) {
        return;
    }
    m_unit = unit;
    // The hook runs before the new layout is requested, so whatever a subclass derives from the
    // unit is up to date by then. setDesktopType() calls it too, since text sizes depend on both.
    unitSet();
    relayout();
    Q_EMIT unitChanged();
}

void PaintedRow::setDesktopType(bool on)
{
    if (m_desktopType == on) {
        return;
    }
    m_desktopType = on;
    unitSet();
    relayout();
    Q_EMIT desktopTypeChanged();
}

qreal PaintedRow::typeSize(qreal designSize) const
{
    return m_desktopType ? palette().desktopFontSize(designSize) : designSize * m_unit;
}

// Colour channels are mixed by the tint's alpha alone, while the alphas add up as layers: 0.5 over
// 0.5 gives 0.5 + 0.5 × 0.5 = 0.75.
QColor PaintedRow::tinted(const QColor& base, const QColor& tint)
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

void PaintedRow::follow(QObject* part, const char* name, const QVariant& value)
{
    if (part->property(name) != value) {
        part->setProperty(name, value);
    }
}

void PaintedRow::setText(QQuickItem* text, const QString& value)
{
    text->setProperty("text", value);
}

const RowPalette& PaintedRow::palette() const
{
    return RowPalette::of(qmlEngine(this));
}

// A true answer also records the state, so the caller must set the fonts then: the next call with
// the same state returns false. Without an engine nothing is recorded, and the fonts stay due
// until the palette can be read.
bool PaintedRow::fontsDue(int variant)
{
    if (qmlEngine(this) == nullptr
        || (m_fontVariant == variant && qFuzzyCompare(m_fontUnit, m_unit)
            && m_fontDesktopType == m_desktopType)) {
        return false;
    }
    m_fontVariant = variant;
    m_fontUnit = m_unit;
    m_fontDesktopType = m_desktopType;
    return true;
}

void PaintedRow::relayout()
{
    // Requests made while QML is still assigning properties are dropped. After that, polish()
    // merges repeated requests into one pass before the frame.
    if (isComponentComplete()) {
        polish();
    }
}

void PaintedRow::componentComplete()
{
    // The base call comes first because it marks the item complete, which relayout() checks.
    QQuickItem::componentComplete();
    if (QQuickItem* picture = m_parts->picture()) {
        // Connected by name because the Image class and its status enum are private to Qt Quick.
        connect(picture, SIGNAL(statusChanged(QQuickImageBase::Status)), this,
            SLOT(pictureStatusSlot()));
    }
    if (QQuickItem* placeholder = m_parts->placeholder()) {
        m_person = new KitIcon(placeholder);
        m_person->setName(QStringLiteral("person"));
        m_person->setColor(palette().textSecondary);
    }
}

void PaintedRow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A row that sets its own height while laying out would otherwise ask for another layout each
    // time it did so.
    if (newGeometry.width() != oldGeometry.width()
        || (m_followsHeight && newGeometry.height() != oldGeometry.height())) {
        relayout();
    }
}

// The connection by name needs a declared slot; this one passes the signal on to the virtual
// method that subclasses override.
void PaintedRow::pictureStatusSlot()
{
    pictureStatusChanged();
}

QQuickItem* PaintedRow::showPart(QPointer<QQuickItem>& slot, const char* file, bool shown,
    const QVariantMap& initial, QQuickItem* parentItem)
{
    // The names are joined as they are, so the separator must be in the folder or the file name.
    return rowparts::show(
        this, slot, m_partsFolder + QLatin1String(file), shown, initial, parentItem);
}

bool PaintedRow::pictureReady() const
{
    QQuickItem* picture = m_parts->picture();
    return picture != nullptr && picture->property("status").toInt() == rowparts::kImageReady;
}

void PaintedRow::showAvatar()
{
    QQuickItem* picture = m_parts->picture();
    QQuickItem* placeholder = m_parts->placeholder();
    if (picture == nullptr || placeholder == nullptr) {
        return;
    }
    // While loading and after a failure the placeholder stands in, so at most one of the two is
    // visible. The last shown flag is kept because the status can change long after placeAvatar()
    // ran.
    const bool ready = pictureReady();
    picture->setVisible(m_avatarShown && ready);
    placeholder->setVisible(m_avatarShown && !ready);
}

// The row must have declared both picture and placeholder, and unless it is a circle, edge must be
// above zero because the radius is divided by it.
void PaintedRow::placeAvatar(
    QPointF at, qreal edge, qreal radius, bool circle, const QString& address, bool shown)
{
    QQuickItem* picture = m_parts->picture();
    QQuickItem* placeholder = m_parts->placeholder();
    m_avatarShown = shown;
    placeholder->setPosition(at);
    placeholder->setSize(QSizeF(edge, edge));
    placeholder->setProperty("radius", circle ? edge / 2 : radius);
    if (m_person != nullptr) {
        m_person->setSize(edge * 0.6);
        m_person->setPosition(QPointF(rowparts::centre(edge) - rowparts::centre(m_person->width()),
            rowparts::centre(edge) - rowparts::centre(m_person->height())));
    }
    picture->setPosition(at);
    picture->setSize(QSizeF(edge, edge));
    // Rounded up to whole pixels: an edge of 45.3 asks for 91. The size is set before the source
    // so that a new address is requested at the right size.
    const int pixels = static_cast<int>(std::ceil(edge * 2));
    picture->setProperty("sourceSize", QSize(pixels, pixels));
    // A radius of 8 on an edge of 40 becomes 0.2, which NetImage writes as "/r200"; the 1 for a
    // circle is clamped there to 0.5. A hidden avatar gets an empty source, so it loads nothing.
    const QString source = !shown || address.isEmpty()
        ? QString()
        : NetImage::rounded(address, circle ? 1 : radius / edge);
    picture->setProperty("source", QUrl(source));
    showAvatar();
}

} // namespace vt
