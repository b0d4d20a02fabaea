#pragma once

#include "core/util/clock.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace vt {

// Ends one wait, once. The first of an emission, the emitter's going or the time running out
// settles it; it then drops its connections and resumes the wait by one call queued to
// itself. It lives in the waiting coroutine's frame, so a call still queued goes with it.
class EmissionWake final : public QObject {
    Q_OBJECT
public:
    enum class End { pending, emitted, gone, timedOut };

    EmissionWake() = default;
    ~EmissionWake() override;

    // Only the first settle counts.
    void settle(End end);
    [[nodiscard]] End end() const { return m_end; }

    void hold(QMetaObject::Connection connection) { m_connections.append(connection); }
    void hold(std::unique_ptr<ClockTimer> timer) { m_timer = std::move(timer); }

    // What the waiting coroutine awaits (an awaiter apart: QCoro takes awaitables by value).
    struct Settled {
        EmissionWake& wake;
        [[nodiscard]] bool await_ready() const noexcept { return wake.m_end != End::pending; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { wake.m_waiting = waiting; }
        void await_resume() const noexcept { }
    };
    [[nodiscard]] Settled settled() { return Settled { *this }; }

private:
    void release();

    End m_end = End::pending;
    QList<QMetaObject::Connection> m_connections;
    std::unique_ptr<ClockTimer> m_timer;
    std::coroutine_handle<> m_waiting;
};

namespace detail {

// What a wait on a signal yields: nothing as an empty tuple, one argument as itself, more as
// a tuple (as qCoro does).
template <typename Signal> struct EmissionArgs;

template <typename R, typename C, typename... Args> struct EmissionArgs<R (C::*)(Args...)> {
    using type = std::tuple<std::remove_cvref_t<Args>...>;
};

template <typename R, typename C, typename Arg> struct EmissionArgs<R (C::*)(Arg)> {
    using type = std::remove_cvref_t<Arg>;
};

template <typename Signal> using EmissionArgsT = typename EmissionArgs<Signal>::type;

} // namespace detail

// Waits for the next emission of `signal` on `emitter` and yields its arguments, or nothing
// when the emitter is gone (or was gone at the start) or `timeoutMs` on `clock` ran out
// first. Wakes its coroutine exactly once, by a call queued on the waiting thread, however
// often the signal fires before that call runs and from whichever thread it fires.
//
// Wait on a long-lived object's signal through this, not qCoro: qCoro wakes by a call
// queued to the watched object for every emission, and a signal that fires again before the
// first call runs sends a second one into a wait that is over.
template <typename T, typename Signal>
QCoro::Task<std::optional<detail::EmissionArgsT<Signal>>> nextEmission(
    T* emitter, Signal signal, Clock* clock, qint64 timeoutMs)
{
    using Args = detail::EmissionArgsT<Signal>;
    std::optional<Args> result;
    EmissionWake wake;
    if (!emitter) {
        co_return result;
    }
    // The wake is the context: an emission from another thread is queued to this one.
    wake.hold(QObject::connect(emitter, signal, &wake, [&wake, &result](auto&&... args) {
        if (wake.end() == EmissionWake::End::pending) {
            result.emplace(std::forward<decltype(args)>(args)...);
            wake.settle(EmissionWake::End::emitted);
        }
    }));
    wake.hold(QObject::connect(
        emitter, &QObject::destroyed, &wake, [&wake] { wake.settle(EmissionWake::End::gone); }));
    if (clock && timeoutMs >= 0) {
        std::unique_ptr<ClockTimer> timer = clock->createTimer();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &ClockTimer::timeout, &wake,
            [&wake] { wake.settle(EmissionWake::End::timedOut); });
        timer->start(timeoutMs);
        wake.hold(std::move(timer));
    }
    co_await wake.settled();
    co_return result;
}

template <typename T, typename Signal>
QCoro::Task<std::optional<detail::EmissionArgsT<Signal>>> nextEmission(T* emitter, Signal signal)
{
    return nextEmission(emitter, signal, nullptr, -1);
}

} // namespace vt
