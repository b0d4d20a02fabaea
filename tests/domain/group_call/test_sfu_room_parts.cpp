// The room's small parts: the speaker tracker, the frozen-stream watch, the retry ladder, the
// trace and the diagnostics text.
#include "domain/group_call/sfu_retry_ladder.h"
#include "domain/group_call/sfu_room_diagnostics.h"
#include "domain/group_call/sfu_speaker_tracker.h"
#include "domain/group_call/sfu_stream_watch.h"
#include "domain/group_call/sfu_trace.h"
#include "manual_clock.h"
#include "test_main.h"
#include "test_text.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace vt;
using Levels = QList<QPair<QString, double>>;
using Counters = QList<QPair<QString, qint64>>;

namespace {

using vt::test::s;

} // namespace

// Every time used here is a plain number or comes from a ManualClock, so no slot waits for real
// time and the limits can be tested to the millisecond.
class TestSfuRoomParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void speakerPicksLoudest_data()
    {
        QTest::addColumn<Levels>("levels");
        QTest::addColumn<QString>("speaker");
        QTest::newRow("later of equal wins")
            << Levels { { s("A"), 0.5 }, { s("B"), 0.5 } } << s("B");
        QTest::newRow("below threshold") << Levels { { s("A"), 0.019 } } << QString();
        QTest::newRow("at threshold") << Levels { { s("A"), 0.02 } } << s("A");
        QTest::newRow("louder wins") << Levels { { s("A"), 0.9 }, { s("B"), 0.3 } } << s("A");
        // NaN compares false with everything, so it must be turned away by itself; a plain "less
        // than the threshold" test would let it through.
        QTest::newRow("not a number")
            << Levels { { s("A"), std::numeric_limits<double>::quiet_NaN() } } << QString();
        // The infinite level is dropped, not treated as the loudest. That leaves B at 0.01, under
        // the 0.02 threshold, so nobody speaks.
        QTest::newRow("infinite") << Levels { { s("A"), std::numeric_limits<double>::infinity() },
            { s("B"), 0.01 } } << QString();
    }
    void speakerPicksLoudest()
    {
        QFETCH(Levels, levels);
        QFETCH(QString, speaker);
        SfuSpeakerTracker tracker;
        // update returns no value when nobody speaks; value_or turns that into the empty string
        // the table expects.
        QCOMPARE(tracker.update(levels, 1000).value_or(QString()), speaker);
    }

    // The last speaker stays through 1.2 s of silence: with polls every 700 ms that is the
    // second silent poll. A louder one takes over at once.
    void speakerHoldsThroughSilence()
    {
        SfuSpeakerTracker tracker;
        QCOMPARE(tracker.update({ { s("A"), 0.4 } }, 0), s("A"));
        QCOMPARE(tracker.update({ { s("A"), 0.0 } }, 700), s("A"));
        QCOMPARE(tracker.update({ { s("A"), 0.0 } }, 1400), std::nullopt);
        QCOMPARE(tracker.update({ { s("A"), 0.3 } }, 2100), s("A"));
        QCOMPARE(tracker.update({ { s("A"), 0.3 }, { s("B"), 0.6 } }, 2800), s("B"));
        // B was heard 100 ms before the next update, so the hold alone would still name B. The
        // empty result shows that reset clears the held speaker too.
        tracker.reset();
        QCOMPARE(tracker.update({}, 2900), std::nullopt);
    }

    void streamWatch()
    {
        SfuStreamWatch watch;
        // The first sight of a mid starts its timer and reports nothing.
        QCOMPARE(watch.tick({ { s("1"), 10 }, { s("2"), 5 } }, 0), QStringList());
        QCOMPARE(watch.tick({ { s("1"), 10 }, { s("2"), 9 } }, 7999), QStringList());
        // Mid 1 stood still for 8 s; mid 2 moved at 7.999 s (and is then missing from 15.998 s).
        QCOMPARE(watch.tick({ { s("1"), 10 }, { s("2"), 9 } }, 8000), QStringList { s("1") });
        // A mid that vanished from the counters counts as frozen once 8 s have passed.
        QCOMPARE(watch.tick({ { s("1"), 11 } }, 15'998), QStringList());
        // Mid 2 last moved at 7999, and 15999 - 7999 is exactly 8000 ms, so the limit itself
        // counts as frozen. One millisecond earlier it did not.
        QCOMPARE(watch.tick({ { s("1"), 11 } }, 15'999), QStringList { s("2") });
        // Mid 1 moved at 15998, which is 8002 ms ago. Mid 2 is reported again: a frozen mid is
        // named on later ticks too, not just once.
        QCOMPARE(watch.tick({ { s("1"), 11 } }, 24'000), (QStringList { s("1"), s("2") }));
        // keep drops the mids that are not in its list, so mid 2 no longer shows up below.
        watch.keep({ s("1") });
        QCOMPARE(watch.tick({}, 24'000), QStringList { s("1") });
        watch.forget(s("1"));
        // After forget, mid 1 counts as new: its timer starts at 30000 although the counter still
        // reads 11.
        QCOMPARE(watch.tick({ { s("1"), 11 } }, 30'000), QStringList());
        watch.reset();
        QCOMPARE(watch.tick({}, 90'000), QStringList());
    }

    void retryLadder()
    {
        SfuRetryLadder ladder;
        QList<qint64> delays;
        for (int i = 0; i < 6; ++i) {
            delays << ladder.next();
        }
        // The wait doubles up to a ceiling of 5000: 1000, 2000, 4000, then 5000 instead of 8000.
        QCOMPARE(delays, (QList<qint64> { 1000, 2000, 4000, 5000, 5000, 5000 }));
        ladder.reset();
        QCOMPARE(ladder.next(), 1000);
    }

    // 80 entries are kept; failures count every failure ever recorded.
    void traceKeepsEighty()
    {
        test::ManualClock clock;
        SfuTrace trace(clock);
        QSignalSpy changed(&trace, &SfuTrace::changed);
        trace.record(s("first"), true);
        // Eighty more lines make 81 in all, so "first" is pushed out, but its failure must stay in
        // the count.
        for (int i = 2; i <= 81; ++i) {
            clock.setNow(clock.nowMs() + 100);
            trace.record(s("line %1").arg(i));
        }
        QCOMPARE(trace.entries().size(), 80);
        QCOMPARE(trace.entries().first().text, s("line 2"));
        QCOMPARE(trace.counts().failures, 1);
        // One signal for each record call, the one that pushed out the oldest entry included.
        QCOMPARE(changed.count(), 81);
        // The clock moved 80 times by 100 ms, which gives 8000 ms.
        QCOMPARE(trace.entries().last().label(), s("+8.0s"));
        QCOMPARE((SfuTraceEntry { 12'345, s("x"), true }).toString(), s("+12.3s x  ← 失败"));
        // Times are rounded to one decimal, so 50 ms shows as 0.1 s and not as 0.0. The outer
        // parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE((SfuTraceEntry { 50, s("y"), false }).toString(), s("+0.1s y"));
    }

    void summaryOfEmptyRoom()
    {
        test::ManualClock clock;
        SfuTrace trace(clock);
        SfuRoomDiagnostics d;
        d.roomId = s("42");
        // The diagnostics take a pointer, so the trace has to outlive them; here it is declared
        // first and destroyed last.
        d.trace = &trace;
        QCOMPARE(d.summary(),
            s("群通话诊断\n"
              "房间：42（epoch 0，阶段 idle）\n"
              "发布会话：（未建）\n"
              "接收会话：（未建）\n"
              "我发布：（无）\n"
              "订阅：（无）\n"
              "说话人：（没人说话）\n"
              "发布 0 · 订阅 0 · 重协商 0 · 关闭 0 · 重建 0 · 失败 0 · 心跳 0（失败 0）\n"
              "时间线：\n"));
        QCOMPARE(sfuRoomPhaseText(SfuRoomPhase::rebuilding), s("SfuRoomPhase.rebuilding"));
    }
};

// The class is declared in a .cpp, so its moc output has to be included after it.
VT_TEST_GUILESS_MAIN(TestSfuRoomParts)
#include "test_sfu_room_parts.moc"
