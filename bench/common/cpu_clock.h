#pragma once

#include <ctime>

namespace vt::bench {

// CPU seconds this process has used, all its threads.
inline double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace vt::bench
