#pragma once

#include <QCoroTask>

namespace vt {

// A task that has already finished with `ok`: what a store's write returns when there is
// nothing to write.
inline QCoro::Task<bool> finishedTask(bool ok)
{
    co_return ok;
}

} // namespace vt
