#include "features/login/qr_code_item.h"

#include <QPainter>
#include <QQuickWindow>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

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
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setEncoding(ZXing::CharacterSet::UTF8).setMargin(0);
        const ZXing::BitMatrix matrix = writer.encode(text.toStdWString(), 0, 0);
        const int w = matrix.width();
        const int h = matrix.height();
        if (w <= 0 || h <= 0) {
            return {};
        }
        QImage image(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < w; ++x) {
                line[x] = matrix.get(x, y) ? 0 : 255;
            }
        }
        return image;
    } catch (const std::exception&) {
        // Too long or not encodable: the caller shows its fallback.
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
    qreal module = std::floor(side * dpr / modules) / dpr;
    if (module <= 0) {
        module = side / modules;
    }
    const qreal extent = module * modules;
    const qreal left = std::round((width() - extent) / 2 * dpr) / dpr;
    const qreal top = std::round((height() - extent) / 2 * dpr) / dpr;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    for (int y = 0; y < m_modules.height(); ++y) {
        const uchar* line = m_modules.constScanLine(y);
        for (int x = 0; x < modules; ++x) {
            if (line[x] == 0) {
                painter->drawRect(QRectF(left + x * module, top + y * module, module, module));
            }
        }
    }
}

} // namespace vt
