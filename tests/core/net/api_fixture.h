#pragma once

#include "core/net/api_exception.h"

#include <QEventLoop>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vt::test {

// The outcome of a call that runs while the test moves the clock or the server.
template <typename T> struct Pending {
    std::optional<T> value;
    std::unique_ptr<ApiException> error;
    bool done = false;
};

template <typename T> std::shared_ptr<Pending<T>> startCall(QCoro::Task<T> task)
{
    auto pending = std::make_shared<Pending<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> p) -> QCoro::Task<> {
        try {
            p->value = co_await std::move(t);
        } catch (const ApiException& e) {
            p->error = e.clone();
        }
        p->done = true;
    }(std::move(task), pending);
    return pending;
}

// Like QCoro::waitFor, but a failure of the task is rethrown here instead of leaving the
// nested loop running for ever.
template <typename T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    [](QCoro::Task<T> t, QEventLoop& l, bool& d, std::exception_ptr& e, auto& v) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
            } else {
                v = co_await std::move(t);
            }
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
        l.quit();
    }(std::move(task), loop, done, error, value);
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*value);
    }
}

} // namespace vt::test
