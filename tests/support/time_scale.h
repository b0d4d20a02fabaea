#pragma once

// How many times longer than written a test may wait for what it waits on: the whole number in
// VANTORELL_TEST_TIME_SCALE, 1 when unset. The limits in the tests suit a plain run; a run under
// valgrind's memcheck (vt_add_memcheck_test sets the scale) is many times slower throughout.
// A limit only bounds how long a failing wait takes: what a test waits for is an event or a
// state, never the passing of the time itself.
#include <QtGlobal>

namespace vt::test {

inline int timeScale()
{
    static const int scale = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("VANTORELL_TEST_TIME_SCALE", &ok);
        return ok && value > 1 ? value : 1;
    }();
    return scale;
}

// `ms` stretched by the run's time scale.
inline int scaledMs(int ms)
{
    return ms * timeScale();
}

} // namespace vt::test
