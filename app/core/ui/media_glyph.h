#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The line icons of the media and card bubbles and the viewers, painted once per size (a
// list of bubbles scrolls without repainting them). Drawn on a 24-unit grid.
class MediaGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    enum Kind {
        BrokenImage,
        Pin,
        VideoCamera,
        Telephone,
        PlayCircle,
        PlayCircleFilled,
        Download,
        MusicNote,
        Article,
        VideoOff,
        Back
    };
    Q_ENUM(Kind)

    explicit MediaGlyph(QQuickItem* parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    Kind m_kind = BrokenImage;
    QColor m_color { 0x99, 0x99, 0x99 };
};

} // namespace vt
