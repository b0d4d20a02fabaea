#pragma once

#include <QString>

#include <QCoroTask>

namespace vt {

// Starts a task without awaiting it. Its failure is logged under `tag` and never crosses the
// event loop. The task itself checks its owner (a QPointer) after each co_await.
void spawn(QCoro::Task<> task, QString tag);

} // namespace vt
