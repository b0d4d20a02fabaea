#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vt {

// Starts an owned task that nobody awaits: it runs until it ends, or until a step it waits on
// finishes after its owner has gone (then it is dropped there, see owned_task.h). A failure is
// caught and logged as "[tag] what：error"; nothing crosses the event loop.
void spawn(OwnedTask<> task, QString tag, QString what = {});

// The older form, for a plain QCoro::Task: starts a task that nobody awaits, bound to `owner`.
// Every failure is caught and logged as
// "[tag] what：error"; nothing crosses the event loop. The task keeps to the house rule of
// checking a QPointer to its owner after each co_await; the helper itself touches the owner
// only while it exists, and tells in the log when a task failed after its owner had gone.
// A task that belongs to no object (it touches none) passes a null owner.
void spawn(QObject* owner, QCoro::Task<> task, QString tag, QString what = {});

} // namespace vt
