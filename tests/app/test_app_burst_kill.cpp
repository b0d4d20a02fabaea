// No message lost to a crash: another user writes on while the client (a process of its own,
// the engine as the app builds it, against the loopback demo backend) is killed with SIGKILL
// at six points (before its catch-up, during and after a catch-up page, right after the
// catch-up, among committed pushes with more on their way, while the chat pages up), started
// again each time, and at last scrolled to its oldest message. Counted in its SQLite file:
// every message once, no gap left.
#include "burst_kill_run.h"
#include "test_main.h"

#include <QtTest>

using namespace vt::test;

class TestAppBurstKill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedAtSixPointsLosesNothing()
    {
        BurstKillOptions options;
        options.client = QStringLiteral(VT_BURST_CLIENT);
        // 100 messages a second, 3 s of them while the client is dead: more than a catch-up
        // brings (the bench runs the burst at 800 a second).
        options.perTick = 1;
        options.tickMs = 10;
        options.whileAway = 300;
        options.kills = { KillPoint::bound, KillPoint::firstPage, KillPoint::secondPage,
            KillPoint::synced, KillPoint::commits, KillPoint::scrolling };
        const BurstKillFigures f = runBurstKill(options);
        qInfo("sent %d, killed %d times; stored after catch-up %d, after scrolling %d "
              "(%d steps); duplicates %d, gaps left %d",
            f.sent, f.kills, f.storedAfterCatchUp, f.storedAfterScroll, f.scrollSteps, f.duplicates,
            f.gapsLeft);
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QCOMPARE(f.kills, 6);
        QCOMPARE(f.storedAfterScroll, f.sent);
        QCOMPARE(f.duplicates, 0);
        QCOMPARE(f.gapsLeft, 0);
    }
};

VT_TEST_GUILESS_MAIN(TestAppBurstKill)
#include "test_app_burst_kill.moc"
