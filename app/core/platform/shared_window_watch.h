#pragma once

#include "core/platform/desktop_capture_sources.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class Clock;
class ClockTimer;

// Watches a shared window while it is captured: once it has been minimised, hidden or closed
// and has been usable again for a while, `onBack` asks the owner to capture it anew. Polls
// on the given clock; never calls back twice within the minimum gap.
class SharedWindowWatch : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPollMs = 1000;
    static constexpr qint64 kUsableForMs = 1500;
    static constexpr qint64 kMinimumGapMs = 3000;

    SharedWindowWatch(DesktopWindowProbe probe, std::function<void()> onBack, Clock& clock,
        QObject* parent = nullptr);
    ~SharedWindowWatch() override;

    void start(quint64 handle);
    // The last callback time stays, so the gap also holds across a stop and a new start.
    void stop();
    void tick();

    [[nodiscard]] bool running() const;
    [[nodiscard]] std::optional<quint64> handle() const { return m_handle; }

private:
    DesktopWindowProbe m_probe;
    std::function<void()> m_onBack;
    Clock& m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    std::optional<quint64> m_handle;
    bool m_lost = false;
    std::optional<qint64> m_usableSince;
    std::optional<qint64> m_lastCallback;
};

// A started watch on the window behind `sourceId`, or none when the source is not a window
// that can be watched (no handle, or no probe on this desktop).
[[nodiscard]] std::unique_ptr<SharedWindowWatch> watchSharedWindow(
    std::function<void()> onBack, const std::optional<QString>& sourceId, Clock& clock);

} // namespace vt
