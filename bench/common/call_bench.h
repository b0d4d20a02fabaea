#pragma once

// What the call benchmarks share: the process's CPU clock and how long a measured call lasts.
#include "cpu_clock.h"

#include <QtGlobal>

namespace vt::bench {

// How long a measured call lasts: VT_BENCH_CALL_SECONDS, 30 when unset.
inline int callSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VT_BENCH_CALL_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 30;
}

} // namespace vt::bench
