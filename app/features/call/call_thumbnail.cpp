/*
 * Draws a QImage centred in the item's box at its own proportions, and asks for a repaint only
 * when a different picture is set.
 */
#include "features/call/call_thumbnail.h"

#include <QPainter>

namespace vt {

CallThumbnail::CallThumbnail(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

void CallThumbnail::setImage(const QVariant& value)
{
    const QImage image = value.value<QImage>();
    if (image == m_image) {
        return;
    }
    m_image = image;
    Q_EMIT imageChanged();
    update();
}

void CallThumbnail::paint(QPainter* painter)
{
    if (m_image.isNull()) {
        return;
    }
    const QSizeF box = size();
    // A 1600x900 picture in a 320x240 box is drawn at 320x180, with 30 free above and below.
    QSizeF drawn = QSizeF(m_image.size()).scaled(box, Qt::KeepAspectRatio);
    const QRectF target(
        QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, m_image);
}

} // namespace vt
