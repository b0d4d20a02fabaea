#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include "core/channel/method_channel.h"
#include "core/util/clock.h"
#include <QRect>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace vt {
class Clock;
class ClockTimer;
} // namespace vt

namespace vt::host {

// Every child window and what the host keeps for it: whether its close button is guarded, the
// pending close request with its 5 s limit, picture-in-picture and drag state. Windows are
// destroyed on a later pass of the event loop, never inside their own close handling; everything
// kept for a window, its close timer included, goes with it.
class ChildWindowRegistry : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCloseLimitMs = 5000;

    struct PipSaved {
        QRect bounds;
    };
    struct DragState {
        QPoint cursor;
        QRect bounds;
    };

    ChildWindowRegistry(Clock& clock, QObject* parent = nullptr);
    ~ChildWindowRegistry() override;

    // `channel` is the host end of the window's "vantorellim/child_window"; a newer one replaces
    // it unless `replaceChannel` is false.
    void add(QWindow* window, MethodChannel* channel, bool replaceChannel = true);
    [[nodiscard]] bool contains(QWindow* window) const { return m_entries.count(window) != 0; }

    void guard(QWindow* window);
    [[nodiscard]] bool isGuarded(QWindow* window) const;
    [[nodiscard]] bool isPending(QWindow* window) const;
    void destroyDeferred(QWindow* window);

    std::optional<PipSaved>& pipSaved(QWindow* window);
    std::optional<DragState>& dragState(QWindow* window);

    // Called for every window as it goes (the media session is released there).
    void setOnWindowGone(std::function<void(QWindow*)> fn) { m_onGone = std::move(fn); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<MethodChannel> channel;
        bool guarded = false;
        bool pending = false;
        bool destroying = false;
        std::unique_ptr<ClockTimer> timer;
        std::optional<PipSaved> pip;
        std::optional<DragState> drag;
    };
    void closeRequested(QWindow* window);
    void forget(QWindow* window);

    Clock& m_clock;
    std::unordered_map<QWindow*, Entry> m_entries;
    std::function<void(QWindow*)> m_onGone;
};

} // namespace vt::host
