#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vt {

// A coroutine that belongs to an object: `OwnedTask<> Page::load()`. The owner is the object
// the member function is called on (or, for a free function or a lambda, its first parameter
// when that is a QObject pointer or reference); a coroutine with no such owner does not compile.
//
// Every co_await in it resumes only while the owner exists. When an awaited step (a reply, a
// timer, a signal, a database call, another task) finishes after the owner has gone, the
// coroutine is not resumed: its frame is destroyed where it waits, so its locals are released
// and no line after the co_await runs. A failure of that last step is logged, not thrown.
// Code in the coroutine therefore needs no QPointer to its owner.
//
// It starts when awaited, or when handed to `spawn` (spawn.h), which owns it from then on.
// An OwnedTask dropped without either never runs.
template <typename T = void> class OwnedTask;

// What a coroutine gets when it awaits an owned task whose owner went first. Reaching spawn,
// it is no failure and is not logged.
class OwnerGone : public std::exception {
public:
    [[nodiscard]] const char* what() const noexcept override;
};

namespace owned_detail {

class OwnedPromiseBase;

// Lets the failure of the step a coroutine waited on be logged once it is not resumed.
class OwnedStep {
public:
    virtual void drainAfterOwnerGone(const OwnedPromiseBase& promise) noexcept = 0;

protected:
    OwnedStep() = default;
    ~OwnedStep() = default;
    OwnedStep(const OwnedStep&) = default;
    OwnedStep& operator=(const OwnedStep&) = default;
};

// The small coroutine an awaited step resumes instead of the owned frame: it checks the owner
// first. It destroys itself when it has run.
struct OwnedWake {
    struct promise_type {
        OwnedWake get_return_object() noexcept
        {
            return { std::coroutine_handle<promise_type>::from_promise(*this) };
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept { }
        void unhandled_exception() const noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

OwnedWake wakeOwned(std::shared_ptr<const bool> frameAlive, OwnedPromiseBase* promise,
    std::coroutine_handle<> frame, OwnedStep* step);

// A lambda's closure is still incomplete while its body compiles: it is no QObject.
template <typename T>
concept QObjectType = requires
{
    sizeof(T);
}
&&std::derived_from<std::remove_cv_t<T>, QObject>;

// A closure (or another object that is not a QObject).
template <typename T>
concept NotQObjectClass = std::is_class_v<T> && !QObjectType<T>;

class OwnedPromiseBase {
public:
    // A member function of a QObject, or a free function taking its owner by reference.
    template <QObjectType C, typename... A>
    explicit OwnedPromiseBase(C& owner, A&... /*args*/)
        : m_owner(const_cast<QObject*>(static_cast<const QObject*>(&owner)))
    {
    }
    // A free function taking its owner as the first pointer.
    template <QObjectType C, typename... A>
    explicit OwnedPromiseBase(C* const& owner, A&... /*args*/)
        : m_owner(const_cast<QObject*>(static_cast<const QObject*>(owner)))
    {
    }
    // A lambda (or a member of a class that is not a QObject) whose first parameter is the owner.
    template <NotQObjectClass L, QObjectType C, typename... A>
    explicit OwnedPromiseBase(L& /*closure*/, C* const& owner, A&... /*args*/)
        : m_owner(const_cast<QObject*>(static_cast<const QObject*>(owner)))
    {
    }
    OwnedPromiseBase(const OwnedPromiseBase&) = delete;
    OwnedPromiseBase& operator=(const OwnedPromiseBase&) = delete;
    ~OwnedPromiseBase() { *m_alive = false; }

    std::suspend_always initial_suspend() const noexcept { return {}; }

    struct FinalStep {
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) const noexcept
        {
            OwnedPromiseBase& promise = self.promise();
            if (promise.m_continuation) {
                return promise.m_continuation;
            }
            if (promise.m_detached) {
                promise.reportDetachedEnd();
                self.destroy();
            }
            return std::noop_coroutine();
        }
        void await_resume() const noexcept { }
    };
    [[nodiscard]] FinalStep final_suspend() const noexcept { return {}; }

    void unhandled_exception() noexcept { m_error = std::current_exception(); }

    template <typename A> auto await_transform(A&& awaitable);

    [[nodiscard]] bool ownerAlive() const noexcept { return !m_owner.isNull(); }
    [[nodiscard]] const QString& tag() const noexcept { return m_tag; }
    [[nodiscard]] const QString& what() const noexcept { return m_what; }

    // Logs a failure that no one will see: a step's after the owner went, or a spawned task's.
    void logFailure(std::exception_ptr error, bool ownerGone) const noexcept;

    // The owner went while the frame waited: nothing of the coroutine runs any more. Whoever
    // awaits it learns OwnerGone and releases the frame; a spawned frame releases itself.
    void abandon(std::coroutine_handle<> self) noexcept
    {
        m_gone = true;
        if (const std::coroutine_handle<> next = m_continuation) {
            next.resume(); // may destroy this frame: nothing after this line
            return;
        }
        if (m_detached) {
            self.destroy();
        }
    }

    // Set by spawn: the frame owns itself and logs its own failure.
    void detach(QString tag, QString what) noexcept
    {
        m_detached = true;
        m_tag = std::move(tag);
        m_what = std::move(what);
    }
    void inheritFrom(const OwnedPromiseBase& parent)
    {
        if (m_tag.isEmpty()) {
            m_tag = parent.m_tag;
            m_what = parent.m_what;
        }
    }

    [[nodiscard]] std::shared_ptr<const bool> aliveToken() const { return m_alive; }

protected:
    void rethrowIfFailed() const
    {
        if (m_gone) {
            throw OwnerGone();
        }
        if (m_error) {
            std::rethrow_exception(m_error);
        }
    }

private:
    template <typename U> friend class vt::OwnedTask;

    void reportDetachedEnd() const noexcept
    {
        if (m_error) {
            logFailure(m_error, !ownerAlive());
        }
    }

    QPointer<QObject> m_owner;
    std::coroutine_handle<> m_continuation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::exception_ptr m_error;
    QString m_tag;
    QString m_what;
    bool m_detached = false;
    bool m_gone = false;
};

template <typename T> class OwnedPromise final : public OwnedPromiseBase {
public:
    // Forwarded by hand: GCC 12 does not look at inherited constructors for a promise.
    template <typename... A>
    requires std::constructible_from<OwnedPromiseBase, A&...>
    explicit OwnedPromise(A&... args)
        : OwnedPromiseBase(args...)
    {
    }
    OwnedTask<T> get_return_object() noexcept;
    template <typename U>
    requires std::convertible_to<U&&, T>
    void return_value(U&& value) { m_value.emplace(std::forward<U>(value)); }
    T takeResult()
    {
        rethrowIfFailed();
        return std::move(*m_value);
    }

private:
    std::optional<T> m_value;
};

template <> class OwnedPromise<void> final : public OwnedPromiseBase {
public:
    // Forwarded by hand: GCC 12 does not look at inherited constructors for a promise.
    template <typename... A>
    requires std::constructible_from<OwnedPromiseBase, A&...>
    explicit OwnedPromise(A&... args)
        : OwnedPromiseBase(args...)
    {
    }
    OwnedTask<void> get_return_object() noexcept;
    void return_void() const noexcept { }
    void takeResult() const { rethrowIfFailed(); }
};

// The awaiter a step of an owned coroutine is wrapped in: it hands the step a wake that checks
// the owner, instead of the coroutine itself.
template <typename Awaiter> class OwnedAwait final : OwnedStep {
public:
    OwnedAwait(Awaiter&& inner, OwnedPromiseBase& promise)
        : m_inner(std::forward<Awaiter>(inner))
        , m_promise(&promise)
    {
    }

    [[nodiscard]] bool await_ready() { return m_inner.await_ready(); }

    template <typename P> auto await_suspend(std::coroutine_handle<P> self)
    {
        const std::coroutine_handle<> wake
            = wakeOwned(m_promise->aliveToken(), m_promise, self, this).handle;
        using Result = decltype(m_inner.await_suspend(wake));
        if constexpr (std::is_void_v<Result>) {
            m_inner.await_suspend(wake);
            return true;
        } else if constexpr (std::is_same_v<Result, bool>) {
            if (!m_inner.await_suspend(wake)) {
                wake.destroy();
                return false;
            }
            return true;
        } else {
            return std::coroutine_handle<>(m_inner.await_suspend(wake));
        }
    }

    decltype(auto) await_resume() { return m_inner.await_resume(); }

    void drainAfterOwnerGone(const OwnedPromiseBase& promise) noexcept override
    {
        try {
            static_cast<void>(m_inner.await_resume());
        } catch (const OwnerGone&) {
            // The step's own owner went too; nothing failed.
        } catch (...) {
            promise.logFailure(std::current_exception(), true);
        }
    }

private:
    Awaiter m_inner; // a value, or a reference to an operand that lives as long as the co_await
    OwnedPromiseBase* m_promise;
};

// The awaiter of whatever `co_await value` awaits, found the way the language and QCoro find it.
template <typename A> decltype(auto) awaiterOf(A&& value)
{
    using V = std::remove_cvref_t<A>;
    if constexpr (requires { std::forward<A>(value).operator co_await(); }) {
        return std::forward<A>(value).operator co_await();
    } else if constexpr (requires { operator co_await(std::forward<A>(value)); }) {
        return operator co_await(std::forward<A>(value));
    } else if constexpr (requires { typename QCoro::detail::awaiter_type<V>::type; }) {
        return typename QCoro::detail::awaiter_type<V>::type { value };
    } else {
        return std::forward<A>(value);
    }
}

template <typename T> struct IsOwnedTask : std::false_type {
};
template <typename T> struct IsOwnedTask<OwnedTask<T>> : std::true_type {
};

template <typename A> auto OwnedPromiseBase::await_transform(A&& awaitable)
{
    if constexpr (IsOwnedTask<std::remove_cvref_t<A>>::value) {
        awaitable.promise().inheritFrom(*this);
    }
    using Awaiter = decltype(awaiterOf(std::forward<A>(awaitable)));
    return OwnedAwait<Awaiter>(awaiterOf(std::forward<A>(awaitable)), *this);
}

} // namespace owned_detail

template <typename T> class [[nodiscard]] OwnedTask {
public:
    using promise_type = owned_detail::OwnedPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    explicit OwnedTask(Handle handle) noexcept
        : m_handle(handle)
    {
    }
    OwnedTask(OwnedTask&& other) noexcept
        : m_handle(std::exchange(other.m_handle, {}))
    {
    }
    OwnedTask& operator=(OwnedTask&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    OwnedTask(const OwnedTask&) = delete;
    OwnedTask& operator=(const OwnedTask&) = delete;
    ~OwnedTask() { reset(); }

    struct Awaiter {
        Handle handle;
        [[nodiscard]] bool await_ready() const noexcept { return !handle || handle.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> waiting) const noexcept
        {
            handle.promise().m_continuation = waiting;
            return handle;
        }
        T await_resume() const
        {
            if (!handle) {
                throw OwnerGone();
            }
            return handle.promise().takeResult();
        }
    };
    Awaiter operator co_await() const noexcept { return { m_handle }; }

    // For spawn: the frame owns itself from here on.
    [[nodiscard]] Handle release() noexcept { return std::exchange(m_handle, {}); }
    [[nodiscard]] promise_type& promise() const { return m_handle.promise(); }

private:
    void reset() noexcept
    {
        if (m_handle) {
            std::exchange(m_handle, {}).destroy();
        }
    }

    Handle m_handle;
};

namespace owned_detail {

template <typename T> OwnedTask<T> OwnedPromise<T>::get_return_object() noexcept
{
    return OwnedTask<T>(std::coroutine_handle<OwnedPromise<T>>::from_promise(*this));
}

inline OwnedTask<void> OwnedPromise<void>::get_return_object() noexcept
{
    return OwnedTask<void>(std::coroutine_handle<OwnedPromise<void>>::from_promise(*this));
}

} // namespace owned_detail

} // namespace vt
