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

    // While one lives, a file decoded for one item is handed to the next item that shows it
    // instead of being decoded again: the splash and the sign-in page show the same logo. The
    // pictures are let go with the last one.
    class SharedDecoding {
    public:
        SharedDecoding();
        ~SharedDecoding();
        SharedDecoding(const SharedDecoding&) = delete;
        SharedDecoding& operator=(const SharedDecoding&) = delete;
    };
    [[nodiscard]] static bool decodingShared();

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();

private:
    void load();
    // readImage, or the picture another item decoded while decoding is shared.
    [[nodiscard]] static QImage decode(const QString& path);

    QUrl m_source;
    qreal m_radius = 0;
    // The file of a picture that decoded; empty when there is none.
    QString m_path;
    // The decoded picture until it is first drawn; a later new size reads the file again.
    QImage m_image;
    QImage m_scaled;
};

} // namespace vt
