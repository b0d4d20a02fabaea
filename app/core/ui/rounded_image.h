#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vt {

// A local or resource picture drawn cropped to cover the item, with rounded corners
// (antialiased edges, which a clipping rectangle cannot give). Only the picture at the size
// shown is kept: a 512 px logo or a photo avatar drawn at 60 px would otherwise hold its
// full decoded size for as long as it is on screen.
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY sourceChanged)
public:
    explicit RoundedImage(QQuickItem* parent = nullptr);

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    [[nodiscard]] bool isReady() const { return !m_path.isEmpty(); }

    void paint(QPainter* painter) override;

    // The part of an image of `imageSize` that covers a target of `target` (centred crop).
    [[nodiscard]] static QRectF coverSource(QSizeF imageSize, QSizeF target);

    // The picture in the file at `path`; a null image when it does not decode.
    [[nodiscard]] static QImage readImage(const QString& path);

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();

private:
    void load();

    QUrl m_source;
    qreal m_radius = 0;
    // The file of a picture that decoded; empty when there is none.
    QString m_path;
    // The decoded picture until it is first drawn; a later new size reads the file again.
    QImage m_image;
    QImage m_scaled;
};

} // namespace vt
