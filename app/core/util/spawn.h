#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <utility>

namespace vt {

// Starts an owned task that nobody awaits: it runs until it ends, or until a step it waits on
// finishes after its owner has gone (then it is dropped there, see owned_task.h). A failure is
// caught and logged as "[tag] what：error"; nothing crosses the event loop.
void spawn(OwnedTask<> task, QString tag, QString what = {});

// The plain form, for a QCoro::Task that nobody awaits and that runs to its end whatever
// becomes of `owner`: work that belongs to no object (a null owner), or work meant to outlive
// the object that starts it (a send, a save, a close, a tidy-up after its owner went). Every
// failure is caught and logged as "[tag] what：error"; nothing crosses the event loop. The
// helper touches the owner only while it exists, and tells in the log when a task failed after
// its owner had gone. Work bound to its owner is an OwnedTask, started by the form above.
void spawn(QObject* owner, QCoro::Task<> task, QString tag, QString what = {});

// The same for a task whose value nobody reads (a write whose success is not waited for).
template <typename T>
void spawn(QObject* owner, QCoro::Task<T> task, QString tag, QString what = {})
{
    spawn(
        owner, [](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)),
        std::move(tag), std::move(what));
}

} // namespace vt
