/*
 * Carries out window operations on a QWindow that it does not own. The pointer turns null when the
 * window is destroyed, so callers must ask exists() before the other operations, which use it
 * unchecked. Positions and bounds refer to the outer frame, while resize() takes the client size.
 */
#include "platform/window_ops.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace vt::platform {

namespace {

// Qt's window geometry is already in logical pixels; the window system places the frame.
class QtWindowOps final : public WindowOps {
public:
    explicit QtWindowOps(QWindow* window)
        : m_window(window)
    {
    }

    [[nodiscard]] bool exists() const override { return m_window != nullptr; }

    void setTitle(const QString& title) override { m_window->setTitle(title); }

    [[nodiscard]] QRect bounds() const override { return m_window->frameGeometry(); }

    [[nodiscard]] QMargins frame() const override { return m_window->frameMargins(); }

    void resize(int width, int height) override { m_window->resize(width, height); }

    void move(const QPoint& topLeft) override { m_window->setFramePosition(topLeft); }

    void setGeometry(const QRect& bounds) override
    {
        // QWindow wants the client rectangle, so the frame is taken off. With margins of 8 left,
        // right and bottom and 30 on top, bounds of 800x600 at (100, 100) become 784x562 at (108,
        // 130).
        const QMargins frame = m_window->frameMargins();
        m_window->setGeometry(bounds.marginsRemoved(frame));
    }

    [[nodiscard]] QRect workArea() const override
    {
        QScreen* screen
            = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        // An empty rectangle means that there is no screen at all, not even a primary one.
        return screen ? screen->availableGeometry() : QRect();
    }

    [[nodiscard]] std::optional<QPoint> cursorPos() const override
    {
        if (!QGuiApplication::primaryScreen()) {
            return std::nullopt;
        }
        return QCursor::pos();
    }

    void show() override
    {
        m_window->show();
        m_window->raise();
        m_window->requestActivate();
    }

    void setPipStyle(bool on) override
    {
        const Qt::WindowFlags pip = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool;
        // Remembered before the flags change so that a visible window is shown again with its new
        // style, while a hidden one is not brought up.
        const bool visible = m_window->isVisible();
        m_window->setFlags(on ? (m_window->flags() | pip) : (m_window->flags() & ~pip));
        if (visible) {
            m_window->show();
        }
    }

private:
    QPointer<QWindow> m_window;
};

} // namespace

std::unique_ptr<WindowOps> createWindowOps(QWindow* window)
{
    return std::make_unique<QtWindowOps>(window);
}

} // namespace vt::platform
