// Compiled by test_dropped_task.sh with the app's task checks: as it stands it must build;
// with VT_PROBE_DROP it drops a started task and must not.
#include "core/util/spawn.h"

#include <QCoroTask>

QCoro::Task<int> probeAnswer()
{
    co_return 42;
}

QCoro::Task<> probeKeeps()
{
    const int value = co_await probeAnswer();
    vt::spawn(nullptr, probeAnswer(), QStringLiteral("[probe]"));
    Q_UNUSED(value);
#ifdef VT_PROBE_DROP
    probeAnswer();
#endif
}
