#pragma once

// Instruction counts of the measured parts, for a machine too loaded for wall times. Run a
// benchmark under bench/instructions.sh (callgrind with collection off at start): only the
// code between a Counted's construction and destruction is counted, and each run's total is
// dumped under its name. Outside valgrind these are a few no-op instructions.

#include <valgrind/callgrind.h>

#include <QByteArray>

namespace vt::bench {

class Counted {
public:
    Counted() { CALLGRIND_TOGGLE_COLLECT; }
    ~Counted() { CALLGRIND_TOGGLE_COLLECT; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

// Ends the count of the run `name`: what was counted since the last dump is written under it.
inline void dumpCounted(const char* name)
{
    CALLGRIND_DUMP_STATS_AT(name);
}

// The iterations of a run: VT_BENCH_ITERATIONS when set (fewer under callgrind), else `normal`.
inline int iterations(int normal)
{
    const QByteArray set = qgetenv("VT_BENCH_ITERATIONS");
    bool ok = false;
    const int n = set.toInt(&ok);
    return ok && n > 0 ? n : normal;
}

} // namespace vt::bench
