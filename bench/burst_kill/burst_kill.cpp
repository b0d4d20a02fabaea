// Another user writes 800 messages a second while the client is killed (SIGKILL) at six points
// and started again; then the client scrolls its chat to the oldest message. Prints what its
// SQLite file holds of the burst after the last catch-up and after scrolling.
// Usage: bench_burst_kill <burst_client> [messages per 10 ms, default 8]
#include "burst_kill_run.h"

#include <QCoreApplication>

#include <cstdio>

using namespace vt::test;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_burst_kill <burst_client> [messages per 10 ms]\n");
        return 2;
    }
    BurstKillOptions options;
    options.client = args.at(1);
    options.perTick = args.size() > 2 ? args.at(2).toInt() : 8;
    options.tickMs = 10;
    options.whileAway = 400; // half a second of the burst while the client is dead
    options.kills = { KillPoint::bound, KillPoint::firstPage, KillPoint::secondPage,
        KillPoint::synced, KillPoint::commits, KillPoint::scrolling };
    const BurstKillFigures f = runBurstKill(options);
    if (!f.error.isEmpty()) {
        std::fprintf(stderr, "burst_kill: %s\n", qPrintable(f.error));
        return 1;
    }
    const auto share = [&f](int n) { return f.sent > 0 ? 100.0 * n / f.sent : 0.0; };
    std::printf("burst_kill: %d sent at up to %d a second, client killed %d times\n", f.sent,
        options.perTick * 1000 / options.tickMs, f.kills);
    std::printf("RATIO stored / sent after catch-up: %d / %d (%.1f %%)\n", f.storedAfterCatchUp,
        f.sent, share(f.storedAfterCatchUp));
    std::printf("RATIO stored / sent after scrolling: %d / %d (%.1f %%), %d steps, duplicates %d, "
                "gaps left %d\n",
        f.storedAfterScroll, f.sent, share(f.storedAfterScroll), f.scrollSteps, f.duplicates,
        f.gapsLeft);
    return f.storedAfterScroll == f.sent && f.duplicates == 0 && f.gapsLeft == 0 ? 0 : 1;
}
