/*
 * Draws stroked icons from SVG path data and shows them as textures in the Qt Quick scene. A
 * change of look or size marks the item dirty and schedules an update; Qt Quick then calls
 * updatePaintNode(), which chooses the path, works out the size in physical pixels and asks
 * picture() for the image. picture() serves repeats from a process-wide cache behind a mutex and
 * renders the rest through QSvgRenderer. The node and its texture belong to the single item, while
 * the raster image behind them is shared.
 */
#include "core/ui/kit_icon.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSvgRenderer>
#include <QtMath>

namespace vt {

namespace {

// Maps icon names to SVG path data. The table is built on the first call and only read afterwards,
// so it needs no lock of its own. Coordinates must leave room for the stroke, since whatever
// passes 0 or 24 is cut off: at the default width of 2 a line reaches 1 unit beyond its points, so
// the plus in "personAdd", ending at x = 23, just touches the edge at 24.
const QHash<QString, QString>& namedPaths()
{
    // Full circles are written as two arcs, because an SVG arc that ends where it starts draws
    // nothing. "checkbox" goes from (21, 12) to (3, 12) and back with radius 9, a circle around
    // (12, 12). Very short lines, such as the half-unit eyes of "emoji", show up as dots thanks to
    // the round line caps.
    static const QHash<QString, QString> paths {
        { "check", "M5 12.5 L10 17.5 L19 7" },
        { "back", "M20 12 L4.5 12 M11 5 L4 12 L11 19" },
        { "chevronDown", "M6 9 L12 15 L18 9" },
        { "eye", "M2 12 Q12 2 22 12 Q12 22 2 12 Z M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12" },
        { "eyeOff",
            "M2 12 Q12 2 22 12 Q12 22 2 12 Z M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12 M4 4 "
            "L20 20" },
        { "language",
            "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M3 12 L21 12 M12 3 Q6.5 12 12 21 M12 3 "
            "Q17.5 12 12 21" },
        { "person", "M16 8 A4 4 0 1 1 8 8 A4 4 0 1 1 16 8 M4 21 Q4 14 12 14 Q20 14 20 21" },
        { "lock", "M5 11 L19 11 L19 21 L5 21 Z M8 11 L8 7.5 A4 4 0 0 1 16 7.5 L16 11" },
        { "phone", "M7 2.5 L17 2.5 L17 21.5 L7 21.5 Z M11 18.5 L13 18.5" },
        { "mail", "M3 5.5 L21 5.5 L21 18.5 L3 18.5 Z M3.5 6 L12 13 L20.5 6" },
        { "shield",
            "M12 2.5 L20 5.5 L20 11 Q20 18 12 21.5 Q4 18 4 11 L4 5.5 Z M8.5 12 L11 14.5 L15.5 "
            "9.5" },
        { "close", "M6 6 L18 18 M18 6 L6 18" },
        { "search", "M17 10.5 A6.5 6.5 0 1 1 4 10.5 A6.5 6.5 0 1 1 17 10.5 M15.5 15.5 L21 21" },
        { "addCircle",
            "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M12 7.5 L12 16.5 M7.5 12 L16.5 12" },
        { "refresh", "M19.5 12 A7.5 7.5 0 1 1 17 6.4 M17.5 2.5 L17.5 6.8 L13.2 6.8" },
        { "personAdd",
            "M14 8 A4 4 0 1 1 6 8 A4 4 0 1 1 14 8 M2.5 20.5 Q2.5 14 10 14 Q14 14 15.8 16 M19 "
            "13 L19 21 M15 17 L23 17" },
        { "groupAdd",
            "M12 8 A3.5 3.5 0 1 1 5 8 A3.5 3.5 0 1 1 12 8 M2 20 Q2 14 8.5 14 Q12 14 13.5 "
            "15.8 M15 4.8 A3.2 3.2 0 0 1 15.5 11 M19 14 L19 21 M15.5 17.5 L22.5 17.5" },
        { "scan",
            "M3 8 L3 3 L8 3 M16 3 L21 3 L21 8 M21 16 L21 21 L16 21 M8 21 L3 21 L3 16 M6 12 "
            "L18 12" },
        { "menu", "M4 6.5 L20 6.5 M4 12 L20 12 M4 17.5 L20 17.5" },
        { "gear",
            "M15 12 A3 3 0 1 1 9 12 A3 3 0 1 1 15 12 M12 2.5 L12 5.5 M12 18.5 L12 21.5 M2.5 12 "
            "L5.5 12 M18.5 12 L21.5 12 M5.3 5.3 L7.4 7.4 M16.6 16.6 L18.7 18.7 M5.3 18.7 L7.4 "
            "16.6 M16.6 7.4 L18.7 5.3" },
        { "qrcode",
            "M3 3 L10 3 L10 10 L3 10 Z M14 3 L21 3 L21 10 L14 10 Z M3 14 L10 14 L10 21 L3 21 Z "
            "M14 14 L17 14 M21 14 L21 17 M14 17 L14 21 L17 21 M17 17 L21 21" },
        { "warning", "M12 3 L22 20 L2 20 Z M12 9 L12 14 M12 16.5 L12 17.5" },
        { "login", "M10 4 L19 4 L19 20 L10 20 M3 12 L14 12 M10.5 8.5 L14 12 L10.5 15.5" },
        { "plus", "M12 5 L12 19 M5 12 L19 12" },
        { "play", "M8 5 L19 12 L8 19 Z" },
        { "chat", "M4 5 L20 5 L20 16 L10 16 L6 20 L6 16 L4 16 Z M8 9.5 L16 9.5 M8 12.5 L13 12.5" },
        { "chevronRight", "M9 5 L16 12 L9 19" },
        { "notificationsOff",
            "M6 17 L6 11 Q6 5.5 12 5 Q18 5.5 18 11 L18 17 L20 18.5 L4 18.5 Z M10 21 L14 21 "
            "M3 3 L21 21" },
        { "construction", "M3 21 L21 21 M6 21 L10 4 L14 4 L18 21 M7.8 14 L16.2 14 M9 9 L15 9" },
        { "megaphone",
            "M3 9.5 L7 9.5 L16 4.5 L16 19.5 L7 14.5 L3 14.5 Z M7 14.5 L9 20.5 M19 9 Q21 12 19 "
            "15" },
        { "checkbox", "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12" },
        { "checkboxOn", "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M7.5 12.5 L10.5 15.5 L16.5 9" },
        { "mic",
            "M12 3 A3 3 0 0 1 15 6 L15 11.5 A3 3 0 0 1 9 11.5 L9 6 A3 3 0 0 1 12 3 Z M5.5 11 "
            "Q5.5 17.5 12 17.5 Q18.5 17.5 18.5 11 M12 17.5 L12 21" },
        { "keyboard",
            "M2.5 6 L21.5 6 L21.5 18 L2.5 18 Z M6 10 L6.5 10 M10 10 L10.5 10 M13.5 10 L14 10 "
            "M17.5 10 L18 10 M8 14 L16 14" },
        { "at",
            "M16 12 A4 4 0 1 1 8 12 A4 4 0 1 1 16 12 M16 8 L16 13.5 Q16 16 18.5 16 Q21 16 21 "
            "12 A9 9 0 1 0 17.5 19.2" },
        { "emoji",
            "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M8 14.5 Q12 18.5 16 14.5 M9 9.5 L9 10 "
            "M15 9.5 L15 10" },
        { "group",
            "M12 8 A3.5 3.5 0 1 1 5 8 A3.5 3.5 0 1 1 12 8 M2 20 Q2 14 8.5 14 Q15 14 15 20 M15 "
            "4.8 A3.2 3.2 0 0 1 15.5 11 M17 14.2 Q22 15 22 20" },
        { "call",
            "M6.5 3 L9.5 3 L11 7.5 L9 9 Q10.5 13.5 15 15 L16.5 13 L21 14.5 L21 17.5 Q21 21 17.5 "
            "21 Q3 19.5 3 6.5 Q3 3 6.5 3 Z" },
        { "callEnd",
            "M2.5 14.5 Q2.5 9 12 9 Q21.5 9 21.5 14.5 L21.5 16 L17 16 L16 13 Q12 11.5 8 13 L7 16 "
            "L2.5 16 Z" },
        { "micOff",
            "M12 3 A3 3 0 0 1 15 6 L15 11.5 A3 3 0 0 1 9 11.5 L9 6 A3 3 0 0 1 12 3 Z M5.5 11 "
            "Q5.5 17.5 12 17.5 Q18.5 17.5 18.5 11 M12 17.5 L12 21 M3.5 3.5 L20.5 20.5" },
        { "camera", "M3 7 L15.5 7 L15.5 17 L3 17 Z M15.5 10.5 L21 7.5 L21 16.5 L15.5 13.5" },
        { "cameraOff",
            "M3 7 L15.5 7 L15.5 17 L3 17 Z M15.5 10.5 L21 7.5 L21 16.5 L15.5 13.5 M3 3 L21 21" },
        { "cameraFlip",
            "M3 7.5 L7 7.5 L8.5 5 L15.5 5 L17 7.5 L21 7.5 L21 19 L3 19 Z M15.5 12 A3.5 3.5 0 0 "
            "1 9.3 14.2 M8.5 12 A3.5 3.5 0 0 1 14.7 9.8" },
        { "speaker",
            "M4 9.5 L7.5 9.5 L12 5.5 L12 18.5 L7.5 14.5 L4 14.5 Z M15.5 9 Q17.5 12 15.5 "
            "15 M18 6.5 Q22 12 18 17.5" },
        { "speakerOff",
            "M4 9.5 L7.5 9.5 L12 5.5 L12 18.5 L7.5 14.5 L4 14.5 Z M15.5 9.5 L20.5 14.5 M20.5 "
            "9.5 L15.5 14.5" },
        { "screenShare",
            "M2.5 4.5 L21.5 4.5 L21.5 16.5 L2.5 16.5 Z M8 20.5 L16 20.5 M12 16.5 L12 20.5 M12 "
            "13 L12 8 M9.5 10.5 L12 8 L14.5 10.5" },
        { "stopShare",
            "M2.5 4.5 L21.5 4.5 L21.5 16.5 L2.5 16.5 Z M8 20.5 L16 20.5 M12 16.5 L12 20.5 M9.5 "
            "8 L14.5 13 M14.5 8 L9.5 13" },
        { "pip", "M3 5 L21 5 L21 19 L3 19 Z M12 12 L18.5 12 L18.5 16.5 L12 16.5 Z" },
        { "desktopWindow", "M3 4.5 L21 4.5 L21 19.5 L3 19.5 Z M3 8.5 L21 8.5 M5.5 6.5 L6 6.5" },
        { "star",
            "M12 3 L14.6 8.6 L20.6 9.2 L16 13.2 L17.4 19.2 L12 16 L6.6 19.2 L8 13.2 L3.4 9.2 "
            "L9.4 8.6 Z" },
        { "share",
            "M20 6 A2.5 2.5 0 1 1 15 6 A2.5 2.5 0 1 1 20 6 M9 12 A2.5 2.5 0 1 1 4 12 A2.5 2.5 0 1 "
            "1 9 12 M20 18 A2.5 2.5 0 1 1 15 18 A2.5 2.5 0 1 1 20 18 M8.8 10.8 L15.2 7.2 M8.8 13.2 "
            "L15.2 16.8" },
        { "openInNew", "M19 13 L19 20 L4 20 L4 5 L11 5 M14 4 L20 4 L20 10 M20 4 L11 13" },
        { "notes",
            "M5 3.5 L19 3.5 L19 20.5 L5 20.5 Z M8.5 8 L15.5 8 M8.5 12 L15.5 12 M8.5 16 L12.5 16" },
        { "article",
            "M4 4 L20 4 L20 20 L4 20 Z M7.5 8 L16.5 8 M7.5 11.5 L16.5 11.5 M7.5 15 L13 15" },
        { "music",
            "M9 18 A3 3 0 1 1 3 18 A3 3 0 1 1 9 18 M9 18 L9 5 L20 3 L20 16 M20 16 A3 3 0 1 1 14 16 "
            "A3 3 0 1 1 20 16" },
        { "picture",
            "M3 5 L21 5 L21 19 L3 19 Z M3 16 L9 10.5 L14 15 L16.5 12.5 L21 16.5 M17.5 8.5 L17.5 "
            "9" },
    };
    return paths;
}

// Pictures are small (a 24 px icon at 2x is 9 KiB); a few hundred cover every icon, size
// and colour a session shows.
constexpr qsizetype pictureCacheBytes = 4 * 1024 * 1024;

} // namespace

KitIcon::KitIcon(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode() and the icon stays
    // invisible.
    setFlag(ItemHasContents);
    setImplicitSize(m_size, m_size);
}

// As in the other setters, the field is written before the signal so that handlers read the new
// value, and an unchanged value returns early, which spares a texture upload.
void KitIcon::setName(const QString& name)
{
    if (name != m_name) {
        m_name = name;
        Q_EMIT nameChanged();
        redraw();
    }
}

void KitIcon::setPath(const QString& path)
{
    if (path != m_path) {
        m_path = path;
        Q_EMIT pathChanged();
        redraw();
    }
}

void KitIcon::setColor(const QColor& color)
{
    if (color != m_color) {
        m_color = color;
        Q_EMIT colorChanged();
        redraw();
    }
}

// No redraw() here, because the picture follows the item's real width and height, not m_size. If
// the item takes its size from the implicit size, the new one arrives through geometryChange(),
// which redraws. If width and height are set explicitly, the drawn icon does not change.
void KitIcon::setSize(qreal size)
{
    if (!qFuzzyCompare(size, m_size)) {
        m_size = size;
        setImplicitSize(size, size);
        Q_EMIT sizeChanged();
    }
}

void KitIcon::setLineWidth(qreal lineWidth)
{
    if (!qFuzzyCompare(lineWidth, m_lineWidth)) {
        m_lineWidth = lineWidth;
        Q_EMIT lineWidthChanged();
        redraw();
    }
}

QString KitIcon::namedPath(const QString& name)
{
    return namedPaths().value(name);
}

// Can be called from several threads, since each window may have its own render thread; the mutex
// guards the cache alone. The drawing runs outside the lock so that a slow render does not hold up
// other lookups. Two threads may therefore draw the same picture at once; the later insert then
// simply replaces the earlier, equal entry.
QImage KitIcon::picture(const QString& path, QSize pixels, const QColor& color, qreal lineWidth)
{
    static QMutex mutex;
    static QCache<QString, QImage> cache(pictureCacheBytes);
    // Everything that affects the pixels must be part of the key, or icons would receive each
    // other's pictures. A 24-unit icon at ratio 2 in the default colour and stroke ends in
    // "|48x48|ff1a1a1a|2".
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(path)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color.rgba(), 8, 16)
                            .arg(lineWidth);
    {
        const QMutexLocker lock(&mutex);
        if (const QImage* cached = cache.object(key)) {
            // The copy is made while the lock is held, because another thread's insert could evict
            // and delete the cached object. QImage shares its pixels, so the copy is cheap.
            return *cached;
        }
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared. This also makes a path the
    // renderer rejects come out fully transparent.
    image.fill(Qt::transparent);
    // The path only ever reaches the renderer as an escaped attribute value.
    const QString svg
        = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                         "<path fill=\"none\" stroke=\"#000\" stroke-width=\"%1\" "
                         "stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"%2\"/></svg>")
              .arg(lineWidth)
              .arg(path.toHtmlEscaped());
    QSvgRenderer renderer(svg.toUtf8());
    if (renderer.isValid()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 24 by 24 view box is fitted to the whole pixel rectangle, so an item that is not
        // square gets a stretched icon.
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // Drawn in black, then coloured: keeps the colour's alpha exactly as given.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn multiplies the fill by the alpha already drawn: untouched pixels stay
        // transparent and half-covered edge pixels get half the colour's alpha.
        painter.fillRect(image.rect(), color);
    }
    const QMutexLocker lock(&mutex);
    // The cache takes ownership of the new QImage and charges its size in bytes, evicting the
    // least recently used entries to stay within the limit. A 48 by 48 picture costs 48 * 48 * 4 =
    // 9216 bytes, so about 455 of them fit. One larger than the whole limit is deleted at once,
    // which is why the local image is returned and not the cached one.
    cache.insert(key, new QImage(image), image.sizeInBytes());
    return image;
}

// update() alone is not enough: updatePaintNode() keeps the existing texture unless m_dirty is
// set.
void KitIcon::redraw()
{
    m_dirty = true;
    update();
}

void KitIcon::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Moving the item leaves its pixels as they are, so only a new size calls for another picture.
    if (newGeometry.size() != oldGeometry.size()) {
        redraw();
    }
}

void KitIcon::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // A new pixel ratio changes the number of pixels needed, and a new scene means another window,
    // while the texture was created by the previous one.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) {
        redraw();
    }
}

// With the threaded render loop this runs on the render thread while the GUI thread is blocked,
// which is why the members are read here without a lock. Ownership of `old` passes in: it must be
// returned, or deleted and replaced.
QSGNode* KitIcon::updatePaintNode(QSGNode* old, UpdatePaintNodeData* /*data*/)
{
    auto* node = static_cast<QSGImageNode*>(old);
    const QString& path = m_path.isEmpty() ? namedPaths().value(m_name) : m_path;
    const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounds up so that a fractional size is not short of pixels: 18 units at ratio 1.25 is 22.5,
    // which gives 23.
    const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
    // Nothing to show: no path or unknown name, an empty area, or no window to create a texture
    // with. m_dirty needs no change here, as the next call gets a null node and builds a new one
    // anyway.
    if (path.isEmpty() || pixels.isEmpty() || window() == nullptr) {
        delete node;
        return nullptr;
    }
    if (node == nullptr || m_dirty) {
        // A fresh node owns its texture; replacing the node frees the previous one.
        delete node;
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        // The texture can be slightly larger than the area it covers because of the rounding up,
        // so it is sampled smoothly.
        node->setFiltering(QSGTexture::Linear);
        node->setTexture(
            window()->createTextureFromImage(picture(path, pixels, m_color, m_lineWidth)));
        m_dirty = false;
    }
    // Set on every call, since a node that is kept must still follow the item's current bounds.
    node->setRect(boundingRect());
    return node;
}

} // namespace vt
