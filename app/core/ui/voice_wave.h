#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The voice clip's wave: a dot and 1 to 3 arcs opening to the right (mirrored for the
// user's own clips). Repaints only when the arc count changes.
class VoiceWave : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int arcs READ arcs WRITE setArcs NOTIFY changed)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
public:
    explicit VoiceWave(QQuickItem* parent = nullptr);

    [[nodiscard]] int arcs() const { return m_arcs; }
    void setArcs(int arcs);
    [[nodiscard]] bool mirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    int m_arcs = 3;
    bool m_mirrored = false;
    QColor m_color { 0x1A, 0x1A, 0x1A };
};

} // namespace vt
