#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

namespace vt {

class DesktopFlags;

// The width of the item's window in logical pixels, unaffected by any narrowed column
// above the item; the item's own width when it has no window.
[[nodiscard]] double realWindowWidth(const QQuickItem* item);

// What `DesktopLayout.windowWidth` and `DesktopLayout.wide` answer for one item. Follows the
// item's window, the window's width and the desktop-features flag of the item's container.
class DesktopLayoutAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double windowWidth READ windowWidth NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)
public:
    explicit DesktopLayoutAttached(QObject* attachee);

    [[nodiscard]] double windowWidth() const { return m_windowWidth; }
    [[nodiscard]] bool wide() const { return m_wide; }

Q_SIGNALS:
    void changed();

private:
    void followWindow();
    void recompute();

    QPointer<QQuickItem> m_item;
    QPointer<QQuickWindow> m_window;
    QPointer<DesktopFlags> m_flags;
    QMetaObject::Connection m_windowWidthConnection;
    double m_windowWidth = 0;
    bool m_wide = false;
};

// Attached to any item: `DesktopLayout.wide` is the one rule for a wide desktop layout
// (desktop features on and a window at least 900 logical pixels wide).
class DesktopLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("DesktopLayout is an attached property")
    QML_ATTACHED(vt::DesktopLayoutAttached)
public:
    static DesktopLayoutAttached* qmlAttachedProperties(QObject* object);
};

} // namespace vt
