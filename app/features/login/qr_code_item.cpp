/*
 * Encodes a text into a QR module image when the text changes, and paints that stored image on
 * each repaint. The encoding is done before the change is signalled, so listeners that then read
 * the validity see the new result. A colour change repaints without encoding again.
 */
#include "features/login/qr_code_item.h"

#include "core/audio/audio_error.h"
#include "core/audio/media_module.h"
#include "core/util/log.h"

#include <QPainter>
#include <QQuickWindow>

#include <cmath>
#include <exception>

namespace vt {

QrCodeItem::QrCodeItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString& text)
{
    if (m_text == text) {
        return;
    }
    m_text = text;
    m_modules = encode(text);
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::setColor(const QColor& color)
{
    if (m_color != color) {
        m_color = color;
        Q_EMIT colorChanged();
        update();
    }
}

QImage QrCodeItem::encode(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    try {
        // The media module loads here, when a QR code is first drawn.
        return av::qrEncoder().modules(text);
    } catch (const AudioError& e) {
        log::warn(u"[登录]", u"无法绘制二维码", e.message());
        return {};
    }
}

void QrCodeItem::paint(QPainter* painter)
{
    const qreal side = std::min(width(), height());
    painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
    if (m_modules.isNull() || side <= 0) {
        return;
    }
    const int modules = m_modules.width();
    // Whole device pixels per module keep the edges sharp for a camera.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded down in device pixels: a side of 100, a ratio of 1.5 and 29 modules give floor(5.17)
    // / 1.5 = 3.33 units, five device pixels.
    qreal module = std::floor(side * dpr / modules) / dpr;
    // Less than one device pixel per module rounds to zero; fractional modules then still fit the
    // whole code in.
    if (module <= 0) {
        module = side / modules;
    }
    const qreal extent = module * modules;
    // Snapped to the device grid as well, or whole-pixel modules would start between pixels.
    const qreal left = std::round((width() - extent) / 2 * dpr) / dpr;
    const qreal top = std::round((height() - extent) / 2 * dpr) / dpr;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    for (int y = 0; y < m_modules.height(); ++y) {
        const uchar* line = m_modules.constScanLine(y);
        for (int x = 0; x < modules; ++x) {
            // A zero byte is a dark module; the rest stay background white.
            if (line[x] == 0) {
                painter->drawRect(QRectF(left + x * module, top + y * module, module, module));
            }
        }
    }
}

} // namespace vt
