#pragma once

#include "core/util/owned_task.h"

#include <QCoroTask>

#include <concepts>
#include <exception>
#include <type_traits>
#include <utility>

namespace vt {

// An owned task handed to code that holds a plain QCoro::Task: it starts at once, as a plain
// task does, and ends quietly when the task's owner goes first (an owned task alone would
// wait to be awaited, and would end its awaiter's wait with OwnerGone).
inline QCoro::Task<> plainTask(OwnedTask<> task)
{
    try {
        co_await std::move(task);
    } catch (const OwnerGone&) {
        // The owner's work ended with it: nothing failed.
    }
}

// The same with a value: `ifOwnerGone` is the answer when the owner went first.
template <typename T> QCoro::Task<T> plainTask(OwnedTask<T> task, T ifOwnerGone)
{
    try {
        co_return co_await std::move(task);
    } catch (const OwnerGone&) {
    }
    co_return ifOwnerGone;
}

// The same for a caller that hears of work cut short as an error: `ifOwnerGone` is thrown
// when the owner went first (the error it threw before its work was owned).
template <typename T, std::derived_from<std::exception> E>
QCoro::Task<T> plainTaskOrThrow(OwnedTask<T> task, E ifOwnerGone)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return;
        } else {
            co_return co_await std::move(task);
        }
    } catch (const OwnerGone&) {
    }
    throw ifOwnerGone;
}

} // namespace vt
