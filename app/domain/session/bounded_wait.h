#pragma once

#include <QString>

#include <QCoroTask>

namespace vt {

class Clock;

// Awaits `task` for at most `limitMs` on `clock`: true when it finished in time. The task
// goes on after a time-out; a failure of it is logged under `tag` and never thrown.
QCoro::Task<bool> waitAtMost(Clock& clock, qint64 limitMs, QCoro::Task<> task, QString tag);

} // namespace vt
