#pragma once

#include "data/api/sfu_failure.h"

#include <QString>

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace vt {

// The strictly serial queue of control steps of one server session. The first step that
// fails with a session-losing failure poisons it for good: every step after it fails with
// the rebuild-required failure without running, and the owner's hook is told once.
class SfuSessionQueue {
public:
    using PoisonedHook = std::function<void(const SfuFailure& poison)>;

    explicit SfuSessionQueue(QString sessionId);

    [[nodiscard]] const QString& sessionId() const { return m_sessionId; }
    [[nodiscard]] bool poisoned() const { return m_poison.has_value(); }
    [[nodiscard]] const std::optional<SfuFailure>& poison() const { return m_poison; }
    void setOnPoisoned(PoisonedHook hook) { m_onPoisoned = std::move(hook); }

    // Runs `action` after every step queued before it has settled; its value or failure.
    template <typename T> QCoro::Task<T> run(QString label, std::function<QCoro::Task<T>()> action)
    {
        if (m_poison) {
            throw rebuildRequired();
        }
        auto mine = std::make_shared<Step>();
        std::shared_ptr<Step> previous = std::exchange(m_tail, mine);
        // Named first: an aggregate built inside co_await is destroyed twice by GCC 12.
        After after(std::move(previous));
        co_await after;
        // The step settles whatever happens, so the ones behind it go on.
        Settle settle(mine);
        if (m_poison) {
            throw rebuildRequired();
        }
        try {
            if constexpr (std::is_void_v<T>) {
                co_await action();
            } else {
                T value = co_await action();
                co_return value;
            }
        } catch (const SfuFailure& failure) {
            if (failure.requiresRebuild()) {
                poisonWith(failure, label);
            }
            throw;
        }
    }

    // The failure of a step that meets a poisoned queue.
    [[nodiscard]] SfuFailure rebuildRequired() const;

private:
    struct Step {
        bool settled = false;
        std::coroutine_handle<> waiter;
    };
    // Suspends until the previous step has settled.
    struct After {
        explicit After(std::shared_ptr<Step> s)
            : step(std::move(s))
        {
        }
        std::shared_ptr<Step> step;
        [[nodiscard]] bool await_ready() const noexcept { return !step || step->settled; }
        void await_suspend(std::coroutine_handle<> h) noexcept { step->waiter = h; }
        void await_resume() const noexcept { }
    };
    // Marks a step settled and wakes the next one from the event loop.
    struct Settle {
        explicit Settle(std::shared_ptr<Step> s)
            : step(std::move(s))
        {
        }
        Settle(const Settle&) = delete;
        Settle& operator=(const Settle&) = delete;
        ~Settle();
        std::shared_ptr<Step> step;
    };

    void poisonWith(const SfuFailure& failure, const QString& label);

    QString m_sessionId;
    std::shared_ptr<Step> m_tail;
    std::optional<SfuFailure> m_poison;
    PoisonedHook m_onPoisoned;
};

} // namespace vt
