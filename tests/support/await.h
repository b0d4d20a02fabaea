#pragma once

#include "core/util/owned_task.h"

#include <QEventLoop>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace vt::test {

// Like QCoro::waitFor, but a failure of the task is rethrown here instead of leaving the
// nested loop running for ever (QCoro 0.8's waitFor never returns when the task throws).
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

// The same for a task owned by an object.
template <typename T> T await(OwnedTask<T> task)
{
    return await(
        [](OwnedTask<T> t) -> QCoro::Task<T> { co_return co_await std::move(t); }(std::move(task)));
}

} // namespace vt::test
