// The rules behind the call screens: the video fit, the diagnostics sheet's lines, the
// picker's rows and its thumbnail retries.
#include "child_guard.h"
#include "core/i18n/app_i18n.h"
#include "core/platform/noop_adapters.h"
#include "features/call/call_diagnostics_view.h"
#include "features/call/call_keep_alive_self_check.h"
#include "features/call/call_video_fit.h"
#include "features/call/screen_share_picker.h"

#include "await.h"
#include "log_capture.h"
#include "manual_clock.h"

#include <QGuiApplication>
#include <QTest>

using namespace vt;
using namespace vt::test;

// The slots share only m_i18n; each builds its other data itself, so they can run alone or in any
// order.
class TestCallScreenRules : public QObject {
    Q_OBJECT

    AppI18n m_i18n;

    // Times hang on a fixed instant, so the offsets in the timeline do not depend on when the test
    // runs.
    static QDateTime at(qint64 ms)
    {
        return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + ms);
    }

private Q_SLOTS:
    // Runs once before the other slots. The expected labels below are English literals, so they
    // match only with this language loaded.
    void initTestCase() { m_i18n.loadNow(u"en"_qs); }

    // The worked examples: share of the frame left when covering, and the choice.
    void fit_data()
    {
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<QSizeF>("view");
        // The smaller aspect ratio divided by the larger. For 1280x720 in 750x1334 that is 0.562 /
        // 1.778 = 0.316. The rows put the change from contain to cover somewhere between 0.525 and
        // 0.804.
        QTest::addColumn<double>("visible");
        QTest::addColumn<bool>("cover");
        QTest::newRow("landscape on a phone")
            << QSizeF(1280, 720) << QSizeF(750, 1334) << 0.316 << false;
        QTest::newRow("portrait on a phone")
            << QSizeF(720, 1280) << QSizeF(750, 1334) << 0.9995 << true;
        QTest::newRow("landscape on a window")
            << QSizeF(1280, 720) << QSizeF(1000, 700) << 0.804 << true;
        QTest::newRow("portrait on a window")
            << QSizeF(480, 640) << QSizeF(1000, 700) << 0.525 << false;
        // A frame without a size has no aspect ratio; it counts as fully visible and covers.
        QTest::newRow("empty frame") << QSizeF(0, 0) << QSizeF(1000, 700) << 1.0 << true;
    }
    void fit()
    {
        QFETCH(QSizeF, frame);
        QFETCH(QSizeF, view);
        QFETCH(double, visible);
        QFETCH(bool, cover);
        // The expected fractions are rounded, hence the tolerance; on failure the message shows
        // the computed value.
        QVERIFY2(std::abs(coverVisibleFraction(frame, view) - visible) < 0.001,
            qPrintable(QString::number(coverVisibleFraction(frame, view))));
        QCOMPARE(fitFor(frame, view) == VideoFit::cover, cover);
        // An invalid QVariant stands for no choice by the user, so this entry point has to agree
        // with fitFor.
        QCOMPARE(CallVideoFit::cover(frame, view, QVariant()), cover);
    }

    // The user's choice wins; no frame yet covers.
    void fitChoice()
    {
        const QSizeF phone(750, 1334);
        QCOMPARE(fitFor(std::nullopt, phone), VideoFit::cover);
        // Each choice goes against the automatic result: this frame would cover by itself (0.9995
        // visible), and the landscape one on the next line would be contained (0.316).
        QCOMPARE(fitFor(QSizeF(720, 1280), phone, false), VideoFit::contain);
        QCOMPARE(fitFor(QSizeF(1280, 720), phone, true), VideoFit::cover);
        QCOMPARE(CallVideoFit::cover(QSizeF(720, 1280), phone, QVariant(false)), false);
    }

    void rate_data()
    {
        QTest::addColumn<std::optional<double>>("kbps");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << std::optional<double>() << u"—"_qs;
        QTest::newRow("kbps") << std::optional<double>(950) << u"950kbps"_qs;
        QTest::newRow("rounded") << std::optional<double>(12.6) << u"13kbps"_qs;
        QTest::newRow("Mbps") << std::optional<double>(1260) << u"1.3Mbps"_qs;
        // Exactly 1000 already counts as Mbps, and the one decimal stays even when it is zero.
        QTest::newRow("edge") << std::optional<double>(1000) << u"1.0Mbps"_qs;
    }
    void rate()
    {
        QFETCH(std::optional<double>, kbps);
        QFETCH(QString, text);
        QCOMPARE(formatCallRate(kbps), text);
    }

    // A call during its first seconds: no sample, no candidates; then a sample.
    void diagnosticsLines()
    {
        CallDiagnostics d;
        // A record with nothing filled in is reported as not recorded, which is distinct from a
        // call that has started but has no sample yet.
        QCOMPARE(callDiagnosticsView(d, m_i18n).recorded, false);

        d.startedAt = at(0);
        d.isVideo = true;
        d.isCaller = false;
        d.peerName = u"Bob"_qs;
        d.hint = u"verdict"_qs;
        // Timeline offsets count from startedAt and are cut to hundredths: 1234 ms shows as
        // +1.23s.
        d.events = { { u"收到来电"_qs, at(0) }, { u"接听"_qs, at(1234) } };
        d.signalsSent = { { u"calling"_qs, 2 }, { u"offer"_qs, 1 } };
        CallDiagnosticsView v = callDiagnosticsView(d, m_i18n);
        QVERIFY(v.recorded);
        QCOMPARE(v.subtitle, u"Video call · Callee · Bob"_qs);
        QCOMPARE(v.tone, CallDiagnosticsView::Tone::neutral);
        QCOMPARE(v.candidates, u"Local 0（none） / Remote 0（none）"_qs);
        QCOMPARE(v.connection, QStringList { u"No statistics yet"_qs });
        QCOMPARE(v.signalLine, u"calling 2 / offer 1"_qs);
        QCOMPARE(v.timeline, (QStringList { u"+0.00s  收到来电"_qs, u"+1.23s  接听"_qs }));

        // The total in the candidates line is the sum of the kinds, 1 + 2 = 3, and host is
        // expected ahead of relay.
        d.localKinds = { { IceCandidateKind::relay, 1 }, { IceCandidateKind::host, 2 } };
        d.signalsFailed = { { u"iceCandidate"_qs, 1 } };
        // remoteCandidateType and framesPerSecond stay unset on purpose: the first has to show as
        // a question mark, the second has to leave no fps text.
        CallMediaSample s;
        s.roundTripMs = 40;
        s.localCandidateType = u"relay"_qs;
        s.protocol = u"udp"_qs;
        s.packetsLost = 3;
        s.jitterMs = 7;
        d.lastSample = s;
        d.upKbps = 950;
        d.downKbps = 1260;
        d.sampleCount = 4;
        v = callDiagnosticsView(d, m_i18n);
        QCOMPARE(v.tone, CallDiagnosticsView::Tone::relayed);
        QCOMPARE(v.candidates, u"Local 3（host 2 / relay 1） / Remote 0（none）"_qs);
        // A known round trip without a smallest value shows no range; no fps at rate 0.
        QCOMPARE(v.connection,
            (QStringList { u"relay → ?（udp）"_qs, u"RTT 40ms"_qs,
                u"950kbps ↑ / 1.3Mbps ↓ · samples 4"_qs, u"Lost 3 · Jitter 7ms"_qs }));
        QCOMPARE(v.signalLine, u"calling 2 / offer 1 ｜ failed iceCandidate 1"_qs);

        d.minRttMs = 30;
        d.maxRttMs = 55;
        d.lastSample->framesPerSecond = 24;
        d.connected = true;
        v = callDiagnosticsView(d, m_i18n);
        // The sample still names a relay candidate, so once the call is connected that tone takes
        // precedence over relayed.
        QCOMPARE(v.tone, CallDiagnosticsView::Tone::connected);
        QCOMPARE(v.connection.at(1), u"RTT 40ms（30~55）"_qs);
        QCOMPARE(v.connection.at(3), u"Lost 3 · Jitter 7ms · 24fps"_qs);
    }

    // Two screens and three windows: the screens first, numbered from the second on.
    void pickerRows()
    {
        using Kind = DesktopCaptureSource::Kind;
        // Screens and windows are interleaved to show that grouping keeps the listed order within
        // each kind. Screen names such as HDMI-1 give way to the generic label, while window
        // titles stay.
        const QList<DesktopCaptureSource> listed { { u"11"_qs, u"Editor"_qs, Kind::window },
            { u"screen:0"_qs, u"HDMI-1"_qs, Kind::screen }, { u"12"_qs, u"Mail"_qs, Kind::window },
            { u"screen:1"_qs, u"DP-2"_qs, Kind::screen }, { u"13"_qs, u"终端"_qs, Kind::window } };
        QStringList labels;
        QStringList ids;
        for (const ScreenShareEntry& e : labelScreenShareEntries(listed, m_i18n)) {
            labels << e.label;
            ids << e.source.id;
        }
        QCOMPARE(labels,
            (QStringList { u"Entire screen"_qs, u"Entire screen 2"_qs, u"Editor"_qs, u"Mail"_qs,
                u"终端"_qs }));
        QCOMPARE(
            ids, (QStringList { u"screen:0"_qs, u"screen:1"_qs, u"11"_qs, u"12"_qs, u"13"_qs }));
    }

    // Empty pictures are asked again (three times in all, 250 ms apart); nothing ends at once.
    void thumbnailRetries_data()
    {
        QTest::addColumn<QList<int>>("answers"); // 0 nothing, 1 empty, 2 picture, 3 throws
        QTest::addColumn<int>("asks");
        QTest::addColumn<bool>("picture");
        QTest::newRow("empty twice then a picture") << QList<int> { 1, 1, 2 } << 3 << true;
        // The picture in fourth place must never be reached; it would turn up if the limit of
        // three asks were exceeded.
        QTest::newRow("always empty") << QList<int> { 1, 1, 1, 2 } << 3 << false;
        // Here and in the next row a picture waits in second place, so a wrong retry would show in
        // both the count and the result.
        QTest::newRow("nothing") << QList<int> { 0, 2 } << 1 << false;
        QTest::newRow("failure") << QList<int> { 3, 2 } << 1 << false;
    }
    void thumbnailRetries()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, asks);
        QFETCH(bool, picture);
        LogCapture log;
        ManualClock clock;
        // Serves as the index of the next answer and as the number of asks made.
        int asked = 0;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The callback holds references to the locals above, so the task has to finish inside this
        // function; the await below sees to that.
        auto task = sourceThumbnail(
            [&]() -> std::optional<QImage> {
                switch (answers.at(asked++)) {
                case 0:
                    return std::nullopt;
                case 1:
                    return QImage();
                case 3:
                    throw std::runtime_error("gone");
                default:
                    return image;
                }
            },
            clock);
        // Three asks need two waits, 500 ms; the other two rounds leave time for a surplus ask to
        // show itself. Events are processed after each step so that a resumed task can begin its
        // next wait before the clock moves on.
        for (int i = 0; i < 4; ++i) {
            clock.advance(250);
            QCoreApplication::processEvents();
        }
        const std::optional<QImage> got = vt::test::await(std::move(task));
        QCOMPARE(asked, asks);
        QCOMPARE(got.has_value(), picture);
        // An exception from the source ends as no picture plus a log line; it does not reach the
        // caller.
        if (answers.first() == 3) {
            QVERIFY(log.lines().join(u'\n').contains(u"[通话] 取缩略图失败（当没有）：gone"_qs));
        }
    }

    // The keep-alive self-check on this platform's adapter: start and stop succeed and the
    // service never runs; both permission answers are true; the panel shows the 12 newest
    // lines, newest first, and a closed sheet takes no more lines.
    void keepAliveSelfCheck()
    {
        NoopCallKeepAlive adapter;
        CallKeepAliveSelfCheck check(adapter);
        QVERIFY(check.shown().isEmpty());
        QVERIFY(check.intro().startsWith(u"支持：否"_qs));
        check.start(true);
        // The lines arrive through the event loop, so the size is polled before the contents are
        // compared.
        QTRY_COMPARE(check.log().size(), 3);
        QCOMPARE(check.log(),
            (QStringList { u"起服务（视频）…"_qs, u"start 调用成功"_qs, u"isRunning = false"_qs }));
        check.permission(true);
        QTRY_COMPARE(check.log().size(), 4);
        QCOMPARE(check.log().last(), u"申请通知权限：调用前 true → 调用后 true"_qs);
        // With false the permission is only read, which adds one line; stop adds three, so 4 + 1 +
        // 3 = 8. Both are started without a wait between them, and their lines still have to come
        // in order.
        check.permission(false);
        check.stop();
        QTRY_COMPARE(check.log().size(), 8);
        QCOMPARE(check.log().mid(4),
            (QStringList { u"通知权限 = true"_qs, u"停服务…"_qs, u"stop 调用成功"_qs,
                u"isRunning = false"_qs }));
        // Each status adds one line: 8 + 5 = 13, one more than the panel shows, so the line at
        // index 0 drops out and index 1 comes last.
        for (int i = 0; i < 5; ++i) {
            check.status();
        }
        QTRY_COMPARE(check.log().size(), 13);
        const QStringList shown = check.shown();
        QCOMPARE(shown.size(), 12);
        QCOMPARE(shown.first(), check.log().last());
        QCOMPARE(shown.last(), check.log().at(1)); // the oldest is kept but not shown
        check.sheetClosed();
        check.status();
        // Gives a late line the chance to arrive; without it the size check could pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(check.log().size(), 13);
    }
};

// guardChildren runs before the application object exists. The exit code is the result of qExec,
// which is zero only when no test failed.
int main(int argc, char* argv[])
{
    vt::test::guardChildren();
    QGuiApplication app(argc, argv);
    TestCallScreenRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_call_screen_rules.moc"
