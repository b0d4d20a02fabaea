#pragma once

// Kept for tests not yet moved to vt::test::await (await.h), the one helper that waits for a
// task and rethrows its failure.
#include "await.h"

namespace vt::test {

template <typename T> T waitFor(QCoro::Task<T> task)
{
    return await(std::move(task));
}

} // namespace vt::test
