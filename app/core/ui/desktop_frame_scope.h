#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vt {

class DesktopFlags;

// Wraps the two-pane desktop frame: counts itself in the container's frame count one frame
// after it is mounted and uncounts itself one frame after it goes, so the desktop shell
// uses the full width while a frame is on screen.
class DesktopFrameScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool counted READ counted NOTIFY countedChanged)
public:
    explicit DesktopFrameScope(QQuickItem* parent = nullptr);
    ~DesktopFrameScope() override;

    [[nodiscard]] bool counted() const { return m_counted; }

Q_SIGNALS:
    void countedChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void countAfterNextFrame();
    void uncount();

    QPointer<DesktopFlags> m_flags;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_pending;
    bool m_counted = false;
};

} // namespace vt
