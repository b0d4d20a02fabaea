/*
 * Carries out the calls an engine makes about its own window. The handler looks up the method
 * name, checks that the window still exists, and then acts through the window operations. What
 * must last between calls, such as the bounds from before picture-in-picture or the start of a
 * drag, lives in the registry under the window, not here. Closing also goes through the registry,
 * so the window is not deleted while a call from its own engine is being handled. A drag runs as
 * dragBegin, any number of dragUpdate calls, then dragEnd.
 */
#include "channels/child_window_handler.h"
#include "platform/host_log.h"

#include "channels/arguments.h"
#include "channels/child_window_registry.h"
#include "platform/window_ops.h"

#include <algorithm>
#include <cmath>

namespace vt::host {

namespace {

const QString kChildBadArgs = QStringLiteral("bad_args");
const QString kNoWindow = QStringLiteral("no_hwnd");
const QString kNoWindowText = QStringLiteral("拿不到子窗口句柄");

// Drops the fraction toward zero: 300.9 becomes 300 and -0.5 becomes 0.
int truncated(double v)
{
    return int(std::trunc(v));
}

} // namespace

ChildWindowHandler::ChildWindowHandler(QWindow* window, std::unique_ptr<platform::WindowOps> ops,
    ChildWindowRegistry& registry, KeepClear keepClear)
    : m_window(window)
    , m_ops(std::move(ops))
    , m_registry(registry)
    , m_keepClear(std::move(keepClear))
{
}

// Defined here because the header only forward-declares WindowOps, and the unique_ptr needs the
// full type to delete it.
ChildWindowHandler::~ChildWindowHandler() = default;

// In a 1920x1080 area at the origin, a 400x300 window at (1800, -50) has the limits 1520 and 780
// and lands on (1520, 0). For a window 2000 wide the right limit would be -80; the outer max
// raises it to 0, so the left edge stays visible.
QRect ChildWindowHandler::clamped(const QRect& bounds, const QRect& area)
{
    const int maxX = std::max(area.left(), area.x() + area.width() - bounds.width());
    const int maxY = std::max(area.top(), area.y() + area.height() - bounds.height());
    const int x = std::min(std::max(bounds.x(), area.left()), maxX);
    const int y = std::min(std::max(bounds.y(), area.top()), maxY);
    return QRect(QPoint(x, y), bounds.size());
}

// In a 1920x1080 area at the origin, a 320x180 window tries (1576, 876) first: 1920 - 24 - 320 and
// 1080 - 24 - 180. If all four corners touch `keepClear`, it goes to (1576, 450).
QRect ChildWindowHandler::pipBounds(const QSize& size, const QRect& area, const QRect& keepClear)
{
    // setPip passes 0 for a missing width or height, so the size is raised to at least one pixel.
    const int cx = std::max(size.width(), 1);
    const int cy = std::max(size.height(), 1);
    const int left = area.left() + kPipMargin;
    const int right = std::max(area.left(), area.x() + area.width() - kPipMargin - cx);
    const int top = area.top() + kPipMargin;
    const int bottom = std::max(area.top(), area.y() + area.height() - kPipMargin - cy);
    for (const QPoint corner :
        { QPoint(right, bottom), QPoint(right, top), QPoint(left, bottom), QPoint(left, top) }) {
        const QRect bounds(corner, QSize(cx, cy));
        if (keepClear.isEmpty() || !bounds.intersects(keepClear)) {
            return bounds;
        }
    }
    const int middle = std::max(area.top(), area.y() + (area.height() - cy) / 2);
    return QRect(right, middle, cx, cy);
}

MethodResult ChildWindowHandler::handle(const MethodCall& call)
{
    const QString& m = call.method;
    const bool alive = m_window && m_ops && m_ops->exists();
    if (m == u"setTitle") {
        if (!alive || call.arguments.typeId() != QMetaType::QString) {
            return MethodResult::error(kChildBadArgs, QStringLiteral("setTitle 需要一个字符串"));
        }
        m_ops->setTitle(call.arguments.toString());
        return MethodResult::success();
    }
    // guardClose, close and show report success even when the window is already gone; they simply
    // do nothing then.
    if (m == u"guardClose") {
        if (alive) {
            m_registry.guard(m_window);
        }
        return MethodResult::success();
    }
    if (m == u"close") {
        if (alive) {
            m_registry.destroyDeferred(m_window);
        }
        return MethodResult::success();
    }
    if (m == u"show") {
        if (alive) {
            m_ops->show();
        }
        return MethodResult::success();
    }
    if (m == u"setSize") {
        return setSize(call.arguments);
    }
    if (m == u"setPip") {
        return setPip(call.arguments);
    }
    // Unknown names are sorted out before the window check, so they get "not implemented" even
    // when there is no window.
    const bool needsWindow = m == u"center" || m == u"bounds" || m == u"dragBegin"
        || m == u"dragUpdate" || m == u"dragEnd";
    if (!needsWindow) {
        return MethodResult::notImplemented();
    }
    if (!alive) {
        return MethodResult::error(kNoWindow, kNoWindowText);
    }
    if (m == u"center") {
        return center();
    }
    if (m == u"bounds") {
        const QRect b = m_ops->bounds();
        return MethodResult::success(
            QVariantMap { { QStringLiteral("x"), b.x() }, { QStringLiteral("y"), b.y() },
                { QStringLiteral("w"), b.width() }, { QStringLiteral("h"), b.height() } });
    }
    if (m == u"dragBegin") {
        return dragBegin();
    }
    if (m == u"dragUpdate") {
        return dragUpdate();
    }
    // Only dragEnd is left here. With the state cleared, a late dragUpdate answers false and moves
    // nothing.
    m_registry.dragState(m_window).reset();
    return MethodResult::success(true);
}

MethodResult ChildWindowHandler::setSize(const QVariant& args)
{
    const QVariantMap map = args.toMap();
    const auto w = numberArg(map.value(QStringLiteral("w")));
    const auto h = numberArg(map.value(QStringLiteral("h")));
    if (!isMap(args) || !w || !h || !m_window || !m_ops || !m_ops->exists()) {
        return MethodResult::error(kChildBadArgs, QStringLiteral("setSize 需要一个 {w,h}"));
    }
    // Never larger than the work area, frame and all: on a low screen the window is first
    // seen whole instead of running off its bottom.
    const QRect area = m_ops->workArea();
    const QMargins room = frameRoom();
    int width = std::max(truncated(*w), 1);
    int height = std::max(truncated(*h), 1);
    if (area.isValid()) {
        // The free room is the value and the requested size its upper limit, so the smaller of the
        // two wins. With 700 pixels of height and 32 for the title bar, a request for 800 gives
        // 668 and one for 500 stays 500. Raising the request to at least 1 beforehand keeps the
        // clamp's limits in order.
        width = std::clamp(area.width() - room.left() - room.right(), 1, width);
        height = std::clamp(area.height() - room.top() - room.bottom(), 1, height);
    }
    m_ops->resize(width, height);
    return MethodResult::success();
}

QMargins ChildWindowHandler::frameRoom() const
{
    const QMargins frame = m_ops->frame();
    return frame.isNull() ? QMargins(0, kTitleBarRoom, 0, 0) : frame;
}

MethodResult ChildWindowHandler::center()
{
    // The frame's place, with room for the title bar a window not framed yet will get.
    const QRect bounds = m_ops->bounds();
    // An unframed 400x300 window counts as 400x332, so in a 1920x1080 area at the origin it goes
    // to (760, 374).
    const QSize outer
        = m_ops->frame().isNull() ? bounds.marginsAdded(frameRoom()).size() : bounds.size();
    const QRect area = m_ops->workArea();
    const int x = std::max(area.left() + (area.width() - outer.width()) / 2, area.left());
    const int y = std::max(area.top() + (area.height() - outer.height()) / 2, area.top());
    m_ops->move(QPoint(x, y));
    return MethodResult::success();
}

MethodResult ChildWindowHandler::setPip(const QVariant& args)
{
    if (!isMap(args) || !m_window || !m_ops || !m_ops->exists()) {
        return MethodResult::error(kChildBadArgs, QStringLiteral("setPip 需要一个 {on, w, h}"));
    }
    const QVariantMap map = args.toMap();
    // A reference into the registry's entry: setting or resetting it here changes what the next
    // call sees. Asking for it also registers the window if it was unknown.
    std::optional<ChildWindowRegistry::PipSaved>& saved = m_registry.pipSaved(m_window);
    if (boolArg(map.value(QStringLiteral("on")))) {
        // A second "on" keeps the state from before the first.
        if (!saved) {
            // Taken before the style and geometry change, since these are the bounds that "off"
            // restores.
            saved = ChildWindowRegistry::PipSaved { m_ops->bounds() };
        }
        platform::hostLog(QStringLiteral("[窗口] 进画中画小窗"));
        const QSize size(truncated(numberArg(map.value(QStringLiteral("w"))).value_or(0)),
            truncated(numberArg(map.value(QStringLiteral("h"))).value_or(0)));
        m_ops->setPipStyle(true);
        const QRect keepClear = m_keepClear ? m_keepClear() : QRect();
        m_ops->setGeometry(pipBounds(size, m_ops->workArea(), keepClear));
        m_ops->show();
    } else if (saved) {
        // Copied first, because the reset destroys the value `saved` holds.
        const QRect before = saved->bounds;
        saved.reset();
        platform::hostLog(QStringLiteral("[窗口] 退出画中画小窗"));
        m_ops->setPipStyle(false);
        m_ops->setGeometry(before);
        m_ops->show();
    }
    return MethodResult::success(true);
}

MethodResult ChildWindowHandler::dragBegin()
{
    const std::optional<QPoint> cursor = m_ops->cursorPos();
    if (!cursor) {
        return MethodResult::success(false);
    }
    // Both starting points are kept together; dragUpdate works out every position from this pair.
    m_registry.dragState(m_window) = ChildWindowRegistry::DragState { *cursor, m_ops->bounds() };
    return MethodResult::success(true);
}

MethodResult ChildWindowHandler::dragUpdate()
{
    const std::optional<ChildWindowRegistry::DragState>& drag = m_registry.dragState(m_window);
    const std::optional<QPoint> cursor = m_ops->cursorPos();
    if (!drag || !cursor) {
        return MethodResult::success(false);
    }
    // The offset is measured from the start of the drag, not from the last step, so clamping at an
    // edge does not build up an error. If the cursor went from (500, 300) to (530, 310), a window
    // that began at (400, 280) goes to (430, 290).
    const QRect moved = drag->bounds.translated(*cursor - drag->cursor);
    m_ops->move(clamped(moved, m_ops->workArea()).topLeft());
    return MethodResult::success(true);
}

} // namespace vt::host
