#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vt {

// A picture held in memory (a screen-share source's thumbnail), drawn to fit its box.
class CallThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A QImage; anything else shows nothing.
    Q_PROPERTY(QVariant image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY imageChanged)
public:
    explicit CallThumbnail(QQuickItem* parent = nullptr);

    [[nodiscard]] QVariant image() const { return m_image; }
    void setImage(const QVariant& image);
    [[nodiscard]] bool empty() const { return m_image.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void imageChanged();

private:
    QImage m_image;
};

} // namespace vt
