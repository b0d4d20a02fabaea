#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// Draws `text` as a QR code filling the item, in whole-pixel modules centred on white.
// `valid` is false when there is nothing to draw or the text cannot be encoded.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);
    [[nodiscard]] bool valid() const { return !m_modules.isNull(); }

    void paint(QPainter* painter) override;

    // One pixel per module, without a quiet zone (null when `text` cannot be encoded).
    [[nodiscard]] static QImage encode(const QString& text);

Q_SIGNALS:
    void textChanged();
    void colorChanged();

private:
    QString m_text;
    QColor m_color = Qt::black;
    QImage m_modules;
};

} // namespace vt
