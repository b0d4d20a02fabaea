/*
 * Decides how a child window closes and keeps the state that belongs to it. An event filter on
 * each registered window catches its close event. An unguarded window, or one whose channel is
 * gone, is destroyed on a later pass of the event loop; a guarded one first has its app asked over
 * the channel while a timer runs. The app's own close call, a failed request and the timeout all
 * meet in destroyDeferred, which lets only the first of them through. When the window is
 * destroyed, forget drops its entry and tells the callback.
 */
#include "channels/child_window_registry.h"
#include "platform/host_log.h"

#include "core/channel/channel_errors.h"
#include "core/channel/method_channel.h"
#include "core/util/clock.h"

#include <QCloseEvent>

namespace vt::host {

namespace {

// Asks the window's app; an error or no answer destroys the window now.
QCoro::Task<> askToClose(QPointer<ChildWindowRegistry> registry, QPointer<QWindow> window,
    QPointer<MethodChannel> channel)
{
    // A normal answer does nothing here: the window stays until the app calls close or the timer
    // runs out.
    try {
        const QString method = QStringLiteral("close_requested");
        const QVariant none;
        co_await channel->invokeMethod(method, none);
    } catch (const PlatformException& e) {
        platform::hostLog(QStringLiteral("[窗口] 应用拒绝了关闭请求（") + e.code()
            + QStringLiteral("），直接销毁子窗口"));
        // Either object may have gone while the call was waiting, so both pointers are checked
        // again after it.
        if (registry && window) {
            registry->destroyDeferred(window);
        }
    } catch (const std::exception&) {
        platform::hostLog(QStringLiteral("[窗口] 这扇窗没接关闭请求：照老路直接销毁"));
        if (registry && window) {
            registry->destroyDeferred(window);
        }
    }
}

} // namespace

ChildWindowRegistry::ChildWindowRegistry(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{
}

ChildWindowRegistry::~ChildWindowRegistry()
{
    // forget erases an entry as soon as its window is destroyed, so the keys still here point to
    // living windows.
    for (auto& entry : m_entries) {
        entry.first->removeEventFilter(this);
    }
}

// With `replaceChannel` false, a known window keeps its channel, and an unknown one is registered
// with the channel given.
void ChildWindowRegistry::add(QWindow* window, MethodChannel* channel, bool replaceChannel)
{
    if (!window) {
        return;
    }
    const bool known = m_entries.count(window) != 0;
    if (replaceChannel || !known) {
        m_entries[window].channel = channel;
    }
    // Done once per window; a second connection would run forget twice.
    if (!known) {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this, window] { forget(window); });
    }
}

void ChildWindowRegistry::guard(QWindow* window)
{
    if (auto it = m_entries.find(window); it != m_entries.end()) {
        it->second.guarded = true;
    }
}

bool ChildWindowRegistry::isGuarded(QWindow* window) const
{
    const auto it = m_entries.find(window);
    return it != m_entries.end() && it->second.guarded;
}

bool ChildWindowRegistry::isPending(QWindow* window) const
{
    const auto it = m_entries.find(window);
    return it != m_entries.end() && it->second.pending;
}

std::optional<ChildWindowRegistry::PipSaved>& ChildWindowRegistry::pipSaved(QWindow* window)
{
    // Kept only for known windows, so nothing outlives its window.
    add(window, nullptr, false);
    // The reference holds until the window's entry is erased, even if other windows are added,
    // because an unordered_map does not move its elements.
    return m_entries[window].pip;
}

std::optional<ChildWindowRegistry::DragState>& ChildWindowRegistry::dragState(QWindow* window)
{
    add(window, nullptr, false);
    return m_entries[window].drag;
}

void ChildWindowRegistry::destroyDeferred(QWindow* window)
{
    if (!window) {
        return;
    }
    // A window without an entry is destroyed too; it just has no timer to stop and no flag against
    // a second request.
    auto it = m_entries.find(window);
    if (it != m_entries.end()) {
        if (it->second.timer) {
            it->second.timer->stop();
        }
        if (it->second.destroying) {
            return;
        }
        it->second.destroying = true;
    }
    // The window may be deleted by someone else before the queued call runs, and the pointer is
    // then null.
    QPointer<QWindow> target(window);
    QMetaObject::invokeMethod(
        this,
        [target] {
            if (!target) {
                return;
            }
            platform::hostLog(QStringLiteral("[窗口] 开始销毁子窗口"));
            delete target.data();
            platform::hostLog(QStringLiteral("[窗口] 子窗口销毁返回（进程还活着）"));
        },
        Qt::QueuedConnection);
}

bool ChildWindowRegistry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close) {
        return QObject::eventFilter(watched, event);
    }
    auto* window = qobject_cast<QWindow*>(watched);
    const auto it = m_entries.find(window);
    // Once destruction is under way, close events pass through untouched, so no new request is
    // sent to the app.
    if (!window || it == m_entries.end() || it->second.destroying) {
        return QObject::eventFilter(watched, event);
    }
    // The close button never closes a child window directly: it is asked or destroyed later.
    event->ignore();
    closeRequested(window);
    // Returning true keeps the event from the window itself, while the ignore above tells the
    // sender that the close was not accepted.
    return true;
}

void ChildWindowRegistry::closeRequested(QWindow* window)
{
    Entry& entry = m_entries[window];
    if (!entry.guarded || !entry.channel) {
        destroyDeferred(window);
        return;
    }
    // Pressing close again does not restart the timer, so the limit counts from the first press.
    if (entry.pending) {
        platform::hostLog(
            QStringLiteral("[窗口] 关闭请求已在路上，应用还在收尾，这次不再重复发送"));
        return;
    }
    entry.pending = true;
    platform::hostLog(QStringLiteral("[窗口] 关闭请求先交给应用：应用收尾完会自己调用 close"));
    QCoro::connect(
        askToClose(QPointer<ChildWindowRegistry>(this), QPointer<QWindow>(window), entry.channel),
        this, [] {});
    if (!entry.timer) {
        entry.timer = m_clock.createTimer(this);
        entry.timer->setSingleShot(true);
        QPointer<QWindow> target(window);
        connect(entry.timer.get(), &ClockTimer::timeout, this, [this, target] {
            if (target) {
                platform::hostLog(QStringLiteral("[窗口] 等应用收尾超时（5 秒），直接销毁子窗口"));
                destroyDeferred(target);
            }
        });
    }
    entry.timer->start(kCloseLimitMs);
}

void ChildWindowRegistry::forget(QWindow* window)
{
    const auto it = m_entries.find(window);
    if (it == m_entries.end()) {
        return;
    }
    platform::hostLog(QStringLiteral("[窗口] 子窗口已销毁，清掉它的记录"));
    // The close timer goes with its window.
    Entry entry = std::move(it->second);
    // Erased before the callback runs, so `contains` already answers false for this window there.
    m_entries.erase(it);
    if (entry.timer) {
        entry.timer->stop();
    }
    if (m_onGone) {
        // This runs from the destroyed signal, when the QWindow part is already gone. The callback
        // may use the pointer as a key but must not call into it.
        m_onGone(window);
    }
}

} // namespace vt::host
