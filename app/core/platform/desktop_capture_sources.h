#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

// One screen or window that a screen share can capture. A screen's id is "screen:<index>"
// (QGuiApplication::screens() order); a window's id is its native window handle in decimal.
struct DesktopCaptureSource {
    enum class Kind { screen, window };
    QString id;
    QString name;
    Kind kind = Kind::window;

    bool operator==(const DesktopCaptureSource&) const = default;
};

// What can be shared on this desktop, with pictures of it. The X11 side reads the session's
// screens and top-level windows; a Windows side can sit beside it.
class DesktopCaptureSources {
public:
    virtual ~DesktopCaptureSources() = default;
    // Screens first, then windows; throws std::runtime_error when the desktop cannot be read.
    [[nodiscard]] virtual QList<DesktopCaptureSource> list() = 0;
    // A picture of the source at most `size` large; an empty image when it shows nothing yet,
    // none when the source is gone.
    [[nodiscard]] virtual std::optional<QImage> thumbnail(const QString& id, QSize size) = 0;
};

// The sources of the desktop this process runs on: X11 when a display is reachable, else a
// list of the application's screens only.
[[nodiscard]] std::unique_ptr<DesktopCaptureSources> makeDesktopCaptureSources();

// Whether a window handle is usable for capture: it exists, is mapped and not minimised.
using DesktopWindowProbe = std::function<bool(quint64 handle)>;

// The window-state probe of this desktop, or none when it cannot be bound (no display).
[[nodiscard]] std::optional<DesktopWindowProbe> desktopWindowProbe();

// What a window is like for capture: shown, there but not shown (minimised, hidden,
// unmapped), gone (no such window), or unknown (the desktop cannot be read).
enum class DesktopWindowState { shown, hidden, gone, unknown };

// The state of a window of this desktop. A capture opens only a shown window: capturing a
// window that is gone or unmapped raises an X error.
[[nodiscard]] DesktopWindowState desktopWindowState(quint64 handle);

// The area of screen `index` ("screen:<index>", QGuiApplication::screens() order) in X
// pixels, as a capture crops it from the display; none when there is no such screen.
[[nodiscard]] std::optional<QRect> desktopScreenArea(int index);

// The window handle a source id stands for: a positive integer (decimal with an optional
// sign, or hexadecimal with "0x"), blanks around it allowed; none for anything else.
[[nodiscard]] std::optional<quint64> windowHandleOf(const std::optional<QString>& sourceId);

} // namespace vt
