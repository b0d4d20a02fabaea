/*
 * Works out the real window width and the wide-layout answer for one item. Window, width and
 * feature changes all lead to recompute(), which emits `changed` only when one of the two answers
 * differs.
 */
#include "core/ui/desktop_layout.h"

#include "core/ui/desktop_flags.h"
#include "core/util/engine_service.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace vt {

double realWindowWidth(const QQuickItem* item)
{
    if (!item) {
        return 0;
    }
    // QWindow sizes are logical pixels already: the device pixel ratio is divided out.
    if (const QQuickWindow* window = item->window(); window && window->devicePixelRatio() > 0) {
        return window->width();
    }
    return item->width();
}

DesktopLayoutAttached::DesktopLayoutAttached(QObject* attachee)
    : QObject(attachee)
    , m_item(qobject_cast<QQuickItem*>(attachee))
{
    if (auto* flags = engineService<DesktopFlags>(qmlEngine(attachee))) {
        m_flags = flags;
        connect(m_flags, &DesktopFlags::featuresChanged, this, &DesktopLayoutAttached::recompute);
    }
    if (m_item) {
        connect(m_item, &QQuickItem::windowChanged, this, &DesktopLayoutAttached::followWindow);
        // Matters while the item has no window, when its own width is the answer; inside a window
        // recompute() finds nothing new.
        connect(m_item, &QQuickItem::widthChanged, this, &DesktopLayoutAttached::recompute);
    }
    followWindow();
}

void DesktopLayoutAttached::followWindow()
{
    // Without this, the width of a window the item has left would still trigger recompute().
    disconnect(m_windowWidthConnection);
    m_window = m_item ? m_item->window() : nullptr;
    if (m_window) {
        m_windowWidthConnection
            = connect(m_window, &QWindow::widthChanged, this, &DesktopLayoutAttached::recompute);
    }
    recompute();
}

void DesktopLayoutAttached::recompute()
{
    const double width = realWindowWidth(m_item);
    // Without flags the answer is not wide. With features on, 900 is wide and 899 is not.
    const bool wide = DesktopFlags::isWide(m_flags && m_flags->features(), width);
    if (width == m_windowWidth && wide == m_wide) {
        return;
    }
    m_windowWidth = width;
    m_wide = wide;
    Q_EMIT changed();
}

DesktopLayoutAttached* DesktopLayout::qmlAttachedProperties(QObject* object)
{
    return new DesktopLayoutAttached(object);
}

} // namespace vt
