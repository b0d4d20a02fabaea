/*
 * Polls one window handle and reports when the window has come back after being unusable. A tick
 * moves through three states: never lost, lost, and usable again but still on trial; only a
 * completed trial leads to the callback. Starting resets this state but keeps the time of the last
 * callback.
 */
#include "core/platform/shared_window_watch.h"

#include "core/util/clock.h"

namespace vt {

SharedWindowWatch::SharedWindowWatch(
    DesktopWindowProbe probe, std::function<void()> onBack, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_probe(std::move(probe))
    , m_onBack(std::move(onBack))
    , m_clock(clock)
{
}

SharedWindowWatch::~SharedWindowWatch() = default;

void SharedWindowWatch::start(quint64 handle)
{
    // Drops the old timer and lost state, so a new handle doesn't inherit them.
    stop();
    m_handle = handle;
    m_timer = m_clock.createTimer();
    connect(m_timer.get(), &ClockTimer::timeout, this, &SharedWindowWatch::tick);
    m_timer->start(kPollMs);
}

void SharedWindowWatch::stop()
{
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
    m_handle.reset();
    m_lost = false;
    m_usableSince.reset();
}

bool SharedWindowWatch::running() const
{
    return m_timer && m_timer->isActive();
}

void SharedWindowWatch::tick()
{
    if (!m_handle) {
        return;
    }
    if (!m_probe(*m_handle)) {
        m_lost = true;
        // Losing the window again during the trial restarts the trial from zero.
        m_usableSince.reset();
        return;
    }
    if (!m_lost) {
        return; // a window that never went away never causes a rebuild
    }
    const qint64 now = m_clock.nowMs();
    if (!m_usableSince) {
        m_usableSince = now;
    }
    // With ticks at 10000, 11000 and 12000 ms after a loss, the ages are 0, 1000 and 2000, so the
    // third usable tick passes the 1500 ms limit.
    if (now - *m_usableSince < kUsableForMs) {
        return;
    }
    // Cleared before the gap test: a return inside the gap is dropped rather than postponed, and
    // the window must be lost again to count.
    m_lost = false;
    m_usableSince.reset();
    if (m_lastCallback && now - *m_lastCallback < kMinimumGapMs) {
        return;
    }
    m_lastCallback = now;
    if (m_onBack) {
        m_onBack();
    }
}

std::unique_ptr<SharedWindowWatch> watchSharedWindow(
    std::function<void()> onBack, const std::optional<QString>& sourceId, Clock& clock)
{
    const std::optional<quint64> handle = windowHandleOf(sourceId);
    if (!handle) {
        return nullptr;
    }
    std::optional<DesktopWindowProbe> probe = desktopWindowProbe();
    if (!probe) {
        return nullptr;
    }
    auto watch = std::make_unique<SharedWindowWatch>(std::move(*probe), std::move(onBack), clock);
    watch->start(*handle);
    return watch;
}

} // namespace vt
