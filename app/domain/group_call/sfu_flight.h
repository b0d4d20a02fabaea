#pragma once

#include "core/util/spawn.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt::sfu_detail {

// One running operation that any number of coroutines may await; each gets its value or
// its failure. Made first (so its owner can keep it before it runs), then launched once;
// the done hook runs when it ends, before the waiters resume.
template <typename T> class Flight {
public:
    Flight()
        : m_state(std::make_shared<State>())
    {
    }

    // `task` has started already (tasks run eagerly): launch right after making it.
    void launch(QCoro::Task<T> task) const
    {
        spawn(nullptr, run(std::move(task), m_state), QStringLiteral("[群通话]"));
    }

    [[nodiscard]] bool done() const { return m_state->done; }
    void setOnDone(std::function<void()> hook) const
    {
        if (!m_state->done) {
            m_state->onDone = std::move(hook);
        }
    }
    bool operator==(const Flight& other) const { return m_state == other.m_state; }

    [[nodiscard]] bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> h) const { m_state->waiters.push_back(h); }
    T await_resume() const
    {
        if (m_state->error) {
            std::rethrow_exception(m_state->error);
        }
        return *m_state->value;
    }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
        std::function<void()> onDone;
    };

    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            T value = co_await std::move(task);
            state->value = std::move(value);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        if (auto hook = std::exchange(state->onDone, {})) {
            hook();
        }
        const auto waiters = std::exchange(state->waiters, {});
        for (const auto h : waiters) {
            h.resume();
        }
    }

    std::shared_ptr<State> m_state;
};

// A void task as one that ends with true.
inline QCoro::Task<bool> asFlightTask(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

} // namespace vt::sfu_detail
