#pragma once

// What the call benchmarks share: the process's CPU clock and how long a measured call lasts.
#include <QtGlobal>

#include <ctime>

namespace vt::bench {

// CPU seconds this process has used, all its threads.
inline double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// How long a measured call lasts: VT_BENCH_CALL_SECONDS, 30 when unset.
inline int callSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VT_BENCH_CALL_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 30;
}

} // namespace vt::bench
