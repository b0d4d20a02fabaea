#pragma once

#include <QColor>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// Line icons drawn on a 24-unit grid in one colour: "check", "back", "chevronDown", "eye",
// "eyeOff", "language", "person", "lock", "phone", "mail", "shield", "close", "search",
// "addCircle", "refresh", "personAdd", "groupAdd", "scan", "menu", "chat", "chevronRight",
// "notificationsOff", "construction", "checkbox", "checkboxOn", "mic", "keyboard", "at",
// "emoji", "group", "star", "megaphone"; for calls "call", "callEnd", "micOff", "camera",
// "cameraOff", "cameraFlip", "speaker", "speakerOff", "screenShare", "stopShare", "pip",
// "desktopWindow".
// Lists build one per row and the composer a dozen at once, so an icon holds no path table
// and no canvas of its own: each (path, pixel size, colour, stroke) is drawn once for the
// process and every icon showing it uploads that picture.
class KitIcon : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // A path of the caller's own on the same grid; it wins over `name`.
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    // Stroke width in grid units.
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
public:
    explicit KitIcon(QQuickItem* parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString& name);
    [[nodiscard]] QString path() const { return m_path; }
    void setPath(const QString& path);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);
    [[nodiscard]] qreal size() const { return m_size; }
    void setSize(qreal size);
    [[nodiscard]] qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal lineWidth);

    // The grid path drawn for a kit icon name; empty for an unknown name.
    [[nodiscard]] static QString namedPath(const QString& name);
    // The picture of a grid path at a pixel size, shared by every icon that asks for it.
    [[nodiscard]] static QImage picture(
        const QString& path, QSize pixels, const QColor& color, qreal lineWidth);

Q_SIGNALS:
    void nameChanged();
    void pathChanged();
    void colorChanged();
    void sizeChanged();
    void lineWidthChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void redraw();

    QString m_name;
    QString m_path;
    QColor m_color { 0x1A, 0x1A, 0x1A };
    qreal m_size = 24;
    qreal m_lineWidth = 2;
    bool m_dirty = true;
};

} // namespace vt
