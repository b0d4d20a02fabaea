/*
 * Keeps the frame count of DesktopFlags in step with this item being on screen. Completion or
 * entering a window leads to countAfterNextFrame(), leaving the window or destruction to
 * uncount(). `m_counted` records whether this item has a count to give back, which keeps additions
 * and removals paired.
 */
#include "core/ui/desktop_frame_scope.h"

#include "core/ui/desktop_flags.h"
#include "core/util/engine_service.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

namespace vt {

namespace {

// Runs `fn` on the GUI thread after `window` has presented its next frame (at once on the
// next turn of the event loop when there is no window that will draw).
void afterNextFrame(QQuickWindow* window, QObject* context, std::function<void()> fn)
{
    if (window && window->isVisible()) {
        // frameSwapped may come from the render thread, so the connection is queued to the thread
        // of `context`. The update() below asks for a frame, since an idle window would not swap
        // one.
        QObject::connect(window, &QQuickWindow::frameSwapped, context, std::move(fn),
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        window->update();
    } else {
        QTimer::singleShot(0, context, std::move(fn));
    }
}

} // namespace

DesktopFrameScope::DesktopFrameScope(QQuickItem* parent)
    : QQuickItem(parent)
{
}

DesktopFrameScope::~DesktopFrameScope()
{
    disconnect(m_pending);
    uncount();
}

void DesktopFrameScope::componentComplete()
{
    QQuickItem::componentComplete();
    if (auto* flags = engineService<DesktopFlags>(qmlEngine(this))) {
        m_flags = flags;
    }
    countAfterNextFrame();
}

void DesktopFrameScope::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange || !isComponentComplete()) {
        return;
    }
    if (value.window) {
        countAfterNextFrame();
    } else {
        // Taken out of its window: no longer on screen.
        disconnect(m_pending);
        const bool was = m_counted;
        uncount();
        if (was) {
            Q_EMIT countedChanged();
        }
    }
}

void DesktopFrameScope::countAfterNextFrame()
{
    QQuickWindow* current = window();
    if (!m_flags || m_counted || !current) {
        return;
    }
    disconnect(m_pending);
    // Kept for uncount(), which runs when window() is already null.
    m_window = current;
    m_pending = connect(
        current, &QQuickWindow::frameSwapped, this,
        [this] {
            // Checked again because the queued call runs later, when the item may have left its
            // window or the flags may be gone.
            if (m_counted || !m_flags || !window()) {
                return;
            }
            m_counted = true;
            m_flags->addFrame();
            Q_EMIT countedChanged();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    current->update();
}

void DesktopFrameScope::uncount()
{
    if (!m_counted) {
        return;
    }
    m_counted = false;
    if (m_flags) {
        QPointer<DesktopFlags> flags = m_flags;
        afterNextFrame(m_window, flags, [flags] {
            if (flags) {
                flags->removeFrame();
            }
        });
    }
}

} // namespace vt
