#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace vt {

// A value that a callback delivers later, awaited by one coroutine. Meant for callbacks that
// arrive queued on the awaiting thread (the call media module's completions, timers), so
// resuming from them is safe.
template <typename T> class Pending {
public:
    Pending()
        : m_state(std::make_shared<State>())
    {
    }

    // The function to hand to the callback; it may outlive the awaiting coroutine.
    void resolve(T value) const
    {
        if (m_state->value) {
            return;
        }
        m_state->value = std::move(value);
        if (const auto h = std::exchange(m_state->waiter, {})) {
            h.resume();
        }
    }
    [[nodiscard]] bool await_ready() const noexcept { return m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) const noexcept { m_state->waiter = h; }
    T await_resume() const { return std::move(*m_state->value); }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> m_state;
};

} // namespace vt
