#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QWindow;

namespace vt::platform {

// The operations a child window's channel needs, in logical pixels, on one top-level window.
class WindowOps {
public:
    virtual ~WindowOps() = default;
    [[nodiscard]] virtual bool exists() const = 0;
    virtual void setTitle(const QString& title) = 0;
    // Outer rectangle, frame included when the window system tells it.
    [[nodiscard]] virtual QRect bounds() const = 0;
    // The frame around the client area; none until the window system has framed the window.
    [[nodiscard]] virtual QMargins frame() const = 0;
    // Client size; the top-left corner stays.
    virtual void resize(int width, int height) = 0;
    virtual void move(const QPoint& topLeft) = 0;
    virtual void setGeometry(const QRect& bounds) = 0;
    // Usable area of the screen the window is on.
    [[nodiscard]] virtual QRect workArea() const = 0;
    [[nodiscard]] virtual std::optional<QPoint> cursorPos() const = 0;
    virtual void show() = 0;
    // Picture-in-picture look: no frame, kept on top where the window system allows it.
    virtual void setPipStyle(bool on) = 0;
};

std::unique_ptr<WindowOps> createWindowOps(QWindow* window);

} // namespace vt::platform
