#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vt {

// Starts a task that nobody awaits, bound to `owner`. Every failure is caught and logged as
// "[tag] what：error"; nothing crosses the event loop. The task keeps to the house rule of
// checking a QPointer to its owner after each co_await; the helper itself touches the owner
// only while it exists, and tells in the log when a task failed after its owner had gone.
// A task that belongs to no object (it touches none) passes a null owner.
void spawn(QObject* owner, QCoro::Task<> task, QString tag, QString what = {});

} // namespace vt
