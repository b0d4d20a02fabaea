#pragma once

#include "core/channel/method_codec.h"

#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>

namespace vt::platform {
class WindowOps;
}

namespace vt::host {

class ChildWindowRegistry;

// "vantorellim/child_window" of one child engine: its own top-level window, in logical pixels.
class ChildWindowHandler {
public:
    static inline const QString kChannel = QStringLiteral("vantorellim/child_window");
    static constexpr int kPipMargin = 24;
    // The title bar a window system adds to a window not yet framed, kept free when sizing and
    // centring it so that it is first seen whole.
    static constexpr int kTitleBarRoom = 32;

    // The frame of the window a picture-in-picture should leave uncovered (the main window),
    // empty when there is none on screen.
    using KeepClear = std::function<QRect()>;

    ChildWindowHandler(QWindow* window, std::unique_ptr<platform::WindowOps> ops,
        ChildWindowRegistry& registry, KeepClear keepClear = {});
    ~ChildWindowHandler();

    [[nodiscard]] MethodResult handle(const MethodCall& call);

    // Keeps `bounds` inside `area`; a window larger than the area sticks to its left or top.
    [[nodiscard]] static QRect clamped(const QRect& bounds, const QRect& area);
    // Picture-in-picture: `size` kPipMargin in from the bottom-right corner of `area`, or
    // from the first of the other corners (top right, bottom left, top left) that leaves
    // `keepClear` uncovered. When every corner covers it (a main window that fills the
    // screen, with its buttons along its top and its composer along its bottom), halfway down
    // the right edge, between the two.
    [[nodiscard]] static QRect pipBounds(
        const QSize& size, const QRect& area, const QRect& keepClear = {});

private:
    MethodResult setSize(const QVariant& args);
    MethodResult center();
    MethodResult setPip(const QVariant& args);
    [[nodiscard]] QMargins frameRoom() const;
    MethodResult dragBegin();
    MethodResult dragUpdate();

    QPointer<QWindow> m_window;
    std::unique_ptr<platform::WindowOps> m_ops;
    ChildWindowRegistry& m_registry;
    KeepClear m_keepClear;
};

} // namespace vt::host
