// The SFU media pieces that need no network: statistics readers, the gathering barrier on the
// injected clock, the connection going while a request waits, and the local media's tracks,
// sharing and capture rebuilds.
#include "await.h"
#include "core/audio/sfu_rtc_backend.h"
#include "core/platform/desktop_capture_sources.h"
#include "core/platform/shared_window_watch.h"
#include "core/util/pending.h"
#include "data/sfu/ice_gather_barrier.h"
#include "data/sfu/sfu_live_track.h"
#include "data/sfu/sfu_local_media.h"
#include "data/sfu/webrtc_sfu_peer_connection.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "test_main.h"
#include "test_text.h"
#include "waits.h"
#include "xvfb_display.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace vt;

namespace {

using vt::test::s;

std::shared_ptr<SfuLiveTrack> track(const char* id, const char* kind)
{
    return std::make_shared<SfuLiveTrack>(s(id), s(kind), s("fakesrc"));
}

QStringList names(const QList<SfuLocalTrack>& tracks)
{
    QStringList out;
    for (const SfuLocalTrack& t : tracks) {
        out << t.name;
    }
    return out;
}

// A desktop whose captures the test decides: how many screen captures ran, whether the next
// one brings sound or a picture at all, and the watch's callback to play a window coming back.
// With `slow`, a capture takes a second on that clock. The captures keep nothing of the
// functions that start them, which go with the media.
struct FakeDesktop {
    int captures = 0;
    bool sound = true;
    bool picture = true;
    Clock* slow = nullptr;
    std::function<void()> windowBack;
    int watches = 0;
    QPointer<QObject> watch;

    static QCoro::Task<SfuStream> screenCapture(FakeDesktop* desktop, bool withAudio)
    {
        ++desktop->captures;
        if (desktop->slow) {
            co_await desktop->slow->sleep(1000);
        }
        SfuStream stream;
        if (desktop->picture) {
            stream.video << track("screen", "video");
        }
        if (withAudio && desktop->sound) {
            stream.audio << track("screen-audio", "audio");
        }
        co_return stream;
    }

    SfuCapture capture()
    {
        SfuCapture c;
        c.microphone = []() -> QCoro::Task<SfuStream> {
            SfuStream stream;
            stream.audio << track("mic-1", "audio");
            co_return stream;
        };
        c.screen = [this](QString, bool withAudio) { return screenCapture(this, withAudio); };
        c.recapture = [this](QString, bool withAudio, std::function<void()> prelude) {
            prelude();
            return screenCapture(this, withAudio);
        };
        c.watchSharedWindow = [this](QString, std::function<void()> onBack, std::function<void()>) {
            ++watches;
            windowBack = std::move(onBack);
            auto object = std::make_unique<QObject>();
            watch = object.get();
            return object;
        };
        return c;
    }
};

// A desktop for the capture over GStreamer: two screens side by side, window states the test
// sets (4242 shown, 4343 minimised, everything else gone), an optional clock for the watch.
struct SfuDesktopFixture {
    QList<QRect> areas { QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768) };
    QHash<quint64, DesktopWindowState> states { { 4242, DesktopWindowState::shown },
        { 4343, DesktopWindowState::hidden } };
    Clock* clock = nullptr;
    int goneAfter = -1; // questions about a window before it closes; -1: never

    WebrtcSfuLocalMedia::Desktop desktop(const QString& systemSound)
    {
        WebrtcSfuLocalMedia::Desktop d;
        d.microphone = s("audiotestsrc");
        d.systemSound = systemSound;
        d.screenArea = [this](int index) -> std::optional<QRect> {
            return index < areas.size() ? std::optional(areas.at(index)) : std::nullopt;
        };
        d.windowState = [this](quint64 handle) {
            if (goneAfter == 0) {
                states[handle] = DesktopWindowState::gone;
            }
            goneAfter = std::max(goneAfter - 1, -1);
            return states.value(handle, DesktopWindowState::gone);
        };
        d.clock = clock;
        return d;
    }
};

// The capture over GStreamer again after the old picture is let go, but a second late on the
// clock, as on a slow desktop (the real one answers at once). It notes the tracks it made and
// keeps nothing of the functions that start it, which go with the media.
QCoro::Task<SfuStream> slowRecapture(Clock* clock,
    std::function<QCoro::Task<SfuStream>(QString, bool)> screen, QString sourceId, bool withAudio,
    std::function<void()> prelude, QList<std::weak_ptr<SfuLiveTrack>>* made)
{
    prelude();
    co_await clock->sleep(1000);
    SfuStream stream = co_await screen(sourceId, withAudio);
    for (const auto& t : stream.video + stream.audio) {
        made->append(t);
    }
    co_return stream;
}

WebrtcSfuLocalMedia::Desktop testDesktop(const QString& systemSound)
{
    static SfuDesktopFixture fixture;
    return fixture.desktop(systemSound);
}

// No ICE servers, at once or once the test lets them through.
QCoro::Task<QJsonArray> serversOf(Pending<QJsonArray> gate, bool gated)
{
    if (gated) {
        co_return co_await gate;
    }
    co_return QJsonArray {};
}

QString heardOf(const SfuPreparedSdp& prepared)
{
    return prepared.sdp.isEmpty() ? s("no sdp") : s("sdp");
}
QString heardOf(const QString& sdp)
{
    return sdp.isEmpty() ? s("no sdp") : s("sdp");
}
QString heardOf(const QHash<QString, double>& levels)
{
    return levels.isEmpty() ? s("{}") : QString::number(levels.size());
}
QString heardOf(bool value)
{
    return value ? s("true") : s("false");
}

// What the caller of a request hears: its answer in short, or its error.
template <typename T> void hear(QCoro::Task<T> request, std::optional<QString>& heard)
{
    [](QCoro::Task<T> r, std::optional<QString>& out) -> QCoro::Task<> {
        try {
            const T value = co_await std::move(r);
            out = heardOf(value);
        } catch (const std::exception& e) {
            out = QString::fromUtf8(e.what());
        }
    }(std::move(request), heard);
}

} // namespace

class TestSfuLocal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void levels_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<double>("level"); // -1: dropped
        QTest::newRow("number") << QVariantMap { { s("audioLevel"), 0.25 } } << 0.25;
        QTest::newRow("text") << QVariantMap { { s("audioLevel"), s("0.5") } } << 0.5;
        QTest::newRow("other spelling") << QVariantMap { { s("audio_level"), 0.1 } } << 0.1;
        QTest::newRow("above one") << QVariantMap { { s("audioLevel"), 1.2 } } << -1.0;
        QTest::newRow("below zero") << QVariantMap { { s("audioLevel"), -0.1 } } << -1.0;
        QTest::newRow("not a number") << QVariantMap { { s("audioLevel"), s("loud") } } << -1.0;
        QTest::newRow("absent") << QVariantMap {} << -1.0;
    }

    void levels()
    {
        QFETCH(QVariantMap, values);
        QFETCH(double, level);
        QCOMPARE(WebrtcSfuPeerConnection::parseLevel(values).value_or(-1.0), level);
    }

    void counters_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<qint64>("counter"); // -1: skipped
        QTest::newRow("frames received rounded")
            << QVariantMap { { s("framesReceived"), 41.6 } } << qint64(42);
        QTest::newRow("half away from zero")
            << QVariantMap { { s("framesReceived"), 2.5 } } << qint64(3);
        QTest::newRow("decoded zero wins")
            << QVariantMap { { s("framesDecoded"), 0 }, { s("framesReceived"), 9 } } << qint64(0);
        QTest::newRow("bytes as text")
            << QVariantMap { { s("bytesReceived"), s("1200") }, { s("packetsReceived"), 3 } }
            << qint64(1200);
        QTest::newRow("packets last") << QVariantMap { { s("packetsReceived"), 3 } } << qint64(3);
        QTest::newRow("none") << QVariantMap { { s("framesDecoded"), s("x") } } << qint64(-1);
    }

    void counters()
    {
        QFETCH(QVariantMap, values);
        QFETCH(qint64, counter);
        QCOMPARE(WebrtcSfuPeerConnection::parseCounter(values).value_or(-1), counter);
    }

    void kinds()
    {
        QCOMPARE(WebrtcSfuPeerConnection::kindOf({ { s("mediaType"), s("audio") } }), s("audio"));
        QCOMPARE(WebrtcSfuPeerConnection::kindOf(
                     { { s("kind"), s("video") }, { s("mediaType"), s("audio") } }),
            s("video"));
    }

    // Each description waits for its own gathering, at most the cap of the injected clock.
    void gatherBarrier()
    {
        vt::test::ManualClock clock;
        bool complete = true;
        IceGatherBarrier barrier(clock, 5000, [&complete] { return complete; });
        QVERIFY(vt::test::await(barrier.wait())); // already complete

        complete = false;
        std::optional<bool> first;
        auto waitFirst = [&]() -> QCoro::Task<> { first = co_await barrier.wait(); };
        auto a = waitFirst();
        QVERIFY(!first);
        complete = true;
        barrier.complete();
        QCOMPARE(first, std::optional<bool>(true));

        complete = false;
        std::optional<bool> second;
        auto waitSecond = [&]() -> QCoro::Task<> { second = co_await barrier.wait(); };
        auto b = waitSecond();
        clock.advance(4999);
        QVERIFY(!second);
        clock.advance(1);
        QCOMPARE(second, std::optional<bool>(false)); // the cap ran out

        // A second waiter replaces the first: complete() releases only the newer one.
        std::optional<bool> older;
        std::optional<bool> newer;
        auto waitOlder = [&]() -> QCoro::Task<> { older = co_await barrier.wait(); };
        auto waitNewer = [&]() -> QCoro::Task<> { newer = co_await barrier.wait(); };
        auto c = waitOlder();
        auto d = waitNewer();
        barrier.complete();
        QCOMPARE(newer, std::optional<bool>(true));
        QVERIFY(!older);
        clock.advance(5000);
        QCOMPARE(older, std::optional<bool>(false));

        // A wait ends with its barrier: when the cap runs out after the barrier went, the
        // waiter hears that its owner went and nothing of the barrier is touched.
        auto gone = std::make_unique<IceGatherBarrier>(clock, 5000, [] { return false; });
        std::optional<bool> orphan;
        bool cut = false;
        auto waitGone = [&]() -> QCoro::Task<> {
            try {
                orphan = co_await gone->wait();
            } catch (const OwnerGone&) {
                cut = true;
            }
        };
        auto e = waitGone();
        gone.reset();
        QVERIFY(!cut);
        clock.advance(5000);
        QVERIFY(cut);
        QVERIFY(!orphan);
        QCOMPARE(clock.activeTimers(), 0);
    }

    // The connection goes without close() (its room torn down) while a request waits on the
    // ICE servers, on webrtcbin or on the clock: the caller hears what a connection gone
    // under it always answered, and nothing of the request runs on in the freed connection.
    void goneWhileAStepWaits_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("heard");
        const QString closed = s("这条会话已经关掉了");
        QTest::newRow("offer, ICE servers still coming") << s("servers") << closed;
        QTest::newRow("offer from webrtcbin") << s("offer") << closed;
        QTest::newRow("answer to the SFU's offer") << s("answer") << closed;
        QTest::newRow("audio levels") << s("levels") << s("{}");
        QTest::newRow("connected, on the clock") << s("connected") << s("false");
    }

    void goneWhileAStepWaits()
    {
        QFETCH(QString, step);
        QFETCH(QString, heard);
        vt::test::ManualClock clock;
        const Pending<QJsonArray> servers;
        const bool gated = step == u"servers";
        const WebrtcSfuPeerConnection::IceServerSource source
            = [servers, gated] { return serversOf(servers, gated); };
        auto pc = std::make_unique<WebrtcSfuPeerConnection>(source, SfuTrackLookup {}, clock);

        std::optional<QString> answer;
        if (step == u"servers" || step == u"offer") {
            hear(pc->preparePublish({}), answer);
        } else if (step == u"answer") {
            // The SFU's offer: another connection's, gathered or capped on the clock.
            WebrtcSfuPeerConnection sfu(source, SfuTrackLookup {}, clock);
            std::optional<SfuPreparedSdp> offer;
            [](WebrtcSfuPeerConnection& c, std::optional<SfuPreparedSdp>& out) -> QCoro::Task<> {
                out = co_await c.preparePublish({});
            }(sfu, offer);
            QVERIFY(vt::test::advanceUntil(
                clock, [&offer] { return offer.has_value(); },
                WebrtcSfuPeerConnection::kGatherCapMs));
            vt::test::await(sfu.close());
            hear(pc->answerSfuOffer(offer->sdp), answer);
        } else {
            QVERIFY(!vt::test::await(pc->prepareClose({}))); // the connection stands
            if (step == u"levels") {
                hear(pc->audioLevels(), answer);
            } else {
                hear(pc->waitConnected(1000), answer);
            }
        }
        QVERIFY(!answer);
        pc.reset();
        if (gated) {
            servers.resolve(QJsonArray {});
        }
        clock.advance(1000);
        QTRY_COMPARE(answer, std::optional<QString>(heard));
        vt::test::drainEvents();
        QCOMPARE(clock.activeTimers(), 0);
        if (step != u"servers") {
            QTRY_COMPARE(av::sfuRtcBackend().livePipelines(), 0);
        }
    }

    void tracksAndSharing()
    {
        FakeDesktop desktop;
        WebrtcSfuLocalMedia media(desktop.capture());
        // The microphone is always offered, started or not; muting it before is harmless.
        QCOMPARE(names(media.publishableTracks()), QStringList { s("mic") });
        QVERIFY(!media.trackOf(s("mic")));
        vt::test::await(media.setMicrophoneEnabled(false));
        vt::test::await(media.startMicrophone());
        QVERIFY(media.trackOf(s("mic")));
        vt::test::await(media.setMicrophoneEnabled(false));
        QVERIFY(!media.trackOf(s("mic"))->enabled());
        QVERIFY(vt::test::await(media.requestScreenSharePermission()));

        vt::test::await(media.startScreen(s("4242"), true));
        QCOMPARE(names(media.publishableTracks()),
            (QStringList { s("mic"), s("screen"), s("screen-audio") }));
        QVERIFY(media.screenAudioSharing());
        // A second share while one runs is ignored.
        vt::test::await(media.startScreen(s("screen:0"), false));
        QCOMPARE(desktop.captures, 1);
        const auto screen = media.trackOf(s("screen"));
        vt::test::await(media.stopScreen());
        QVERIFY(screen->isStopped());
        QVERIFY(!desktop.watch); // the watch went with the share

        // Sound asked for but none delivered.
        desktop.sound = false;
        vt::test::await(media.startScreen(s("4242"), true));
        QCOMPARE(names(media.publishableTracks()), (QStringList { s("mic"), s("screen") }));
        QVERIFY(!media.screenAudioSharing());
        vt::test::await(media.dispose());
        QVERIFY(!desktop.watch);
        QCOMPARE(names(media.publishableTracks()), QStringList { s("mic") });
    }

    void captureWithoutPicture()
    {
        FakeDesktop desktop;
        desktop.picture = false;
        WebrtcSfuLocalMedia media(desktop.capture());
        bool failed = false;
        try {
            vt::test::await(media.startScreen(s("4242"), true));
        } catch (const std::runtime_error& e) {
            failed = QString::fromUtf8(e.what()) == s("屏幕流里没有画面");
        }
        QVERIFY(failed);
        QVERIFY(!media.trackOf(s("screen")));
        desktop.picture = true;
        vt::test::await(media.startScreen(s("4242"), false)); // may try again
        QVERIFY(media.trackOf(s("screen")));
    }

    // The shared window comes back: a new capture on new tracks, listeners told once each.
    void rebuild()
    {
        vt::test::LogCapture log;
        FakeDesktop desktop;
        WebrtcSfuLocalMedia media(desktop.capture());
        vt::test::await(media.startScreen(s("4242"), true));
        const auto before = media.trackOf(s("screen"));
        int told = 0;
        std::shared_ptr<SfuLiveTrack> seen;
        media.addScreenTrackReplacedListener([&] {
            ++told;
            seen = media.trackOf(s("screen"));
        });
        QVERIFY(desktop.windowBack);
        desktop.windowBack();
        QTRY_COMPARE(told, 1);
        QVERIFY(seen && seen != before);
        QVERIFY(before->isStopped());
        QCOMPARE(log.count(s("[群通话] 共享窗口回来了，已重建采集（换到新轨）")), 1);
        QCOMPARE(desktop.watches, 2); // watched again

        // A rebuild whose capture has no picture ends the share; listeners still hear of it.
        desktop.picture = false;
        int second = 0;
        const int id = media.addScreenTrackReplacedListener([&] { ++second; });
        desktop.windowBack();
        QTRY_COMPARE(second, 1);
        QCOMPARE(told, 2);
        QVERIFY(!media.trackOf(s("screen")));
        QCOMPARE(log.count(s("（这一趟共享就此结束）")), 1);
        media.removeScreenTrackReplacedListener(id);
        QCOMPARE(names(media.publishableTracks()), QStringList { s("mic") });
    }

    // The media go while a rebuild waits for its new capture: the late capture touches nothing
    // of them (no track taken, no listener told, no line logged for them).
    void goneDuringRebuild()
    {
        vt::test::LogCapture log;
        vt::test::ManualClock clock;
        FakeDesktop desktop;
        auto media = std::make_unique<WebrtcSfuLocalMedia>(desktop.capture());
        vt::test::await(media->startScreen(s("4242"), true));
        int told = 0;
        media->addScreenTrackReplacedListener([&] { ++told; });
        desktop.slow = &clock;
        QVERIFY(desktop.windowBack);
        desktop.windowBack();
        QTRY_COMPARE(desktop.captures, 2);
        media.reset();
        clock.advance(1000);
        vt::test::drainEvents();
        QCOMPARE(told, 0);
        QCOMPARE(log.count(s("共享窗口回来")), 0);
        QCOMPARE(clock.activeTimers(), 0);
    }

    // The same on the capture over GStreamer, its sound already sent by a real connection: the
    // late capture's tracks are freed with the rebuild and never reach a connection, so no
    // GStreamer source starts for them; every track the media had is stopped, and the
    // connection's sources are its own to release.
    void goneDuringRebuildLeavesNothingRunning()
    {
        vt::test::ManualClock clock;
        SfuDesktopFixture desktop;
        desktop.clock = &clock;
        SfuCapture capture = WebrtcSfuLocalMedia::gstreamerCapture(
            desktop.desktop(s("audiotestsrc is-live=true")));
        QList<std::weak_ptr<SfuLiveTrack>> late;
        capture.recapture = [&clock, &late, screen = capture.screen](
                                QString sourceId, bool withAudio, std::function<void()> prelude) {
            return slowRecapture(&clock, screen, sourceId, withAudio, prelude, &late);
        };
        auto media = std::make_unique<WebrtcSfuLocalMedia>(std::move(capture));
        int told = 0;
        media->addScreenTrackReplacedListener([&] { ++told; });
        vt::test::await(media->startMicrophone());
        vt::test::await(media->startScreen(s("4242"), true));
        const QList<std::shared_ptr<SfuLiveTrack>> had { media->trackOf(s("mic")),
            media->trackOf(s("screen")), media->trackOf(s("screen-audio")) };
        QVERIFY(had[0] && had[1] && had[2]);

        // The sounds go out as a call sends them (the picture would need a display).
        av::SfuRtcBackend& backend = av::sfuRtcBackend();
        const QPointer<WebrtcSfuLocalMedia> tracks(media.get());
        auto connection = std::make_unique<WebrtcSfuPeerConnection>(
            []() -> QCoro::Task<QJsonArray> { co_return QJsonArray(); },
            [tracks](const QString& name) { return tracks ? tracks->trackOf(name) : nullptr; },
            clock);
        bool published = false;
        const QList<SfuLocalTrack> sounds { { s("mic"), s("audio") },
            { s("screen-audio"), s("audio") } };
        auto publish = [&]() -> QCoro::Task<> {
            co_await connection->preparePublish(sounds);
            published = true;
        };
        QCoro::Task<> publishing = publish();
        QTRY_COMPARE(backend.liveSources(), 2);
        // Gathered or not: the cap's timer starts only once the offer is set, which may come
        // after this line on a slow run, so the clock moves on until the publish is through.
        QVERIFY(vt::test::advanceUntil(
            clock, [&published] { return published; }, WebrtcSfuPeerConnection::kGatherCapMs,
            vt::test::scaledMs(200)));

        // The window comes back; its new capture is still under way when the media go.
        desktop.states[4242] = DesktopWindowState::hidden;
        clock.advance(SharedWindowWatch::kPollMs);
        desktop.states[4242] = DesktopWindowState::shown;
        for (int i = 0; i < 3; ++i) {
            clock.advance(SharedWindowWatch::kPollMs);
        }
        QTRY_VERIFY(had[1]->isStopped());
        QVERIFY(late.isEmpty());
        media.reset();
        clock.advance(1000);
        vt::test::drainEvents();

        QCOMPARE(late.size(), 2); // the picture and the sound, made after the media went
        for (const std::weak_ptr<SfuLiveTrack>& t : std::as_const(late)) {
            QVERIFY(t.expired());
        }
        for (const std::shared_ptr<SfuLiveTrack>& t : had) {
            QVERIFY2(t->isStopped(), qPrintable(t->launch()));
        }
        QCOMPARE(told, 0);
        QCOMPARE(backend.liveSources(), 2);
        QCOMPARE(clock.activeTimers(), 0);

        connection.reset();
        QTRY_COMPARE(backend.liveSources(), 0);
        QTRY_COMPARE(backend.livePipelines(), 0);
    }

    // The capture over GStreamer as the app builds it, on a desktop the test describes: a
    // screen is cropped to its own area of the display (not the whole display), a window is
    // captured by its id only while it is shown, and the computer's sound comes from its
    // setting.
    void gstreamerSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("systemSound");
        QTest::addColumn<QString>("video"); // what the picture's description ends with
        QTest::addColumn<QString>("sound"); // "": no sound track
        QTest::addColumn<QString>("error");
        const QString sound = s("audiotestsrc is-live=true");
        QTest::newRow("first screen")
            << s("screen:0") << sound << s("startx=0 starty=0 endx=1279 endy=799") << sound
            << QString();
        QTest::newRow("second screen, no sound setting")
            << s("screen:1") << QString() << s("startx=1280 starty=0 endx=2303 endy=767")
            << QString() << QString();
        QTest::newRow("no such screen")
            << s("screen:2") << sound << QString() << QString() << s("没有这块屏幕：screen:2");
        QTest::newRow("shown window") << s("4242") << sound << s("xid=4242") << sound << QString();
        QTest::newRow("minimised window") << s("4343") << sound << QString() << QString()
                                          << s("共享的窗口现在看不见（最小化了？）");
        QTest::newRow("closed window")
            << s("4444") << sound << QString() << QString() << s("共享的窗口已经关掉了");
        QTest::newRow("not a source")
            << s("window") << sound << QString() << QString() << s("没有这个共享来源");
    }

    void gstreamerSources()
    {
        QFETCH(QString, source);
        QFETCH(QString, systemSound);
        QFETCH(QString, video);
        QFETCH(QString, sound);
        QFETCH(QString, error);
        const SfuCapture capture = WebrtcSfuLocalMedia::gstreamerCapture(testDesktop(systemSound));
        try {
            const SfuStream stream = vt::test::await(capture.screen(source, true));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(stream.video.size(), 1);
            QVERIFY2(stream.video[0]->launch().startsWith(s("ximagesrc ")),
                qPrintable(stream.video[0]->launch()));
            QVERIFY2(
                stream.video[0]->launch().endsWith(video), qPrintable(stream.video[0]->launch()));
            QCOMPARE(stream.audio.size(), sound.isEmpty() ? 0 : 1);
            if (!sound.isEmpty()) {
                QCOMPARE(stream.audio[0]->launch(), sound);
            }
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    // The cropped description on a real display: the picture has the screen's size, not the
    // display's.
    void screenCropOnADisplay()
    {
        test::XvfbDisplay xvfb;
        const QByteArray display = xvfb.start();
        if (display.isEmpty() && xvfb.failedToStart()) {
            QSKIP("Xvfb is not installed");
        }
        QVERIFY(!display.isEmpty());
        SfuDesktopFixture desktop;
        desktop.areas = { QRect(0, 0, 320, 200), QRect(320, 200, 320, 200) };
        const SfuCapture capture
            = WebrtcSfuLocalMedia::gstreamerCapture(desktop.desktop(QString()));
        for (const QString& id : { s("screen:0"), s("screen:1") }) {
            const SfuStream stream = vt::test::await(capture.screen(id, false));
            QProcess gst;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(s("DISPLAY"), QString::fromLatin1(display));
            gst.setProcessEnvironment(env);
            const QStringList args = QStringList {
                s("-v")
            } + QProcess::splitCommand(stream.video[0]->launch() + s(" num-buffers=1 ! fakesink"));
            gst.start(s("gst-launch-1.0"), args);
            QVERIFY(gst.waitForFinished(20000));
            const QString out = QString::fromUtf8(gst.readAllStandardOutput());
            QVERIFY2(gst.exitCode() == 0, qPrintable(out));
            QVERIFY2(out.contains(QRegularExpression(s("width=\\(int\\)320, height=\\(int\\)200"))),
                qPrintable(out));
        }
        xvfb.stop();
    }

    // A shared window through the capture's own watch on the injected clock: minimised and
    // restored, it is captured anew; closed, the share ends and the listeners hear of it.
    void sharedWindowWatch()
    {
        vt::test::LogCapture log;
        vt::test::ManualClock clock;
        SfuDesktopFixture desktop;
        desktop.clock = &clock;
        WebrtcSfuLocalMedia media(
            WebrtcSfuLocalMedia::gstreamerCapture(desktop.desktop(QString())));
        int told = 0;
        media.addScreenTrackReplacedListener([&] { ++told; });
        vt::test::await(media.startScreen(s("4242"), false));
        const auto first = media.trackOf(s("screen"));
        QVERIFY(first);

        desktop.states[4242] = DesktopWindowState::hidden;
        clock.advance(SharedWindowWatch::kPollMs);
        desktop.states[4242] = DesktopWindowState::shown;
        for (int i = 0; i < 3; ++i) {
            clock.advance(SharedWindowWatch::kPollMs);
        }
        QTRY_COMPARE(told, 1);
        const auto second = media.trackOf(s("screen"));
        QVERIFY(second && second != first);
        QVERIFY(first->isStopped());

        desktop.states[4242] = DesktopWindowState::gone;
        clock.advance(SharedWindowWatch::kPollMs);
        QTRY_COMPARE(told, 2);
        QVERIFY(!media.trackOf(s("screen")));
        QVERIFY(second->isStopped());
        QCOMPARE(log.count(s("[群通话] 共享的窗口关掉了（这一趟共享就此结束）")), 1);
        QCOMPARE(names(media.publishableTracks()), QStringList { s("mic") });
        // Nothing watches it any more.
        clock.advance(10 * SharedWindowWatch::kPollMs);
        QCOMPARE(told, 2);
        // A window closed before the share is refused at once.
        bool refused = false;
        try {
            vt::test::await(media.startScreen(s("4242"), false));
        } catch (const std::runtime_error& e) {
            refused = QString::fromUtf8(e.what()) == s("共享的窗口已经关掉了");
        }
        QVERIFY(refused);
    }

    // A window that closes just as the watch calls it back: the rebuild finds it gone, and the
    // share ends as after any failed rebuild.
    void windowGoneDuringRebuild()
    {
        vt::test::LogCapture log;
        vt::test::ManualClock clock;
        SfuDesktopFixture desktop;
        desktop.clock = &clock;
        WebrtcSfuLocalMedia media(
            WebrtcSfuLocalMedia::gstreamerCapture(desktop.desktop(QString())));
        int told = 0;
        media.addScreenTrackReplacedListener([&] { ++told; });
        vt::test::await(media.startScreen(s("4242"), false));
        desktop.states[4242] = DesktopWindowState::hidden;
        clock.advance(SharedWindowWatch::kPollMs);
        desktop.states[4242] = DesktopWindowState::shown;
        clock.advance(SharedWindowWatch::kPollMs);
        clock.advance(SharedWindowWatch::kPollMs);
        desktop.goneAfter = 1; // the watch still sees it, the new capture no longer
        clock.advance(SharedWindowWatch::kPollMs);
        QTRY_COMPARE(told, 1);
        QVERIFY(!media.trackOf(s("screen")));
        QCOMPARE(
            log.count(s("共享窗口回来重建采集失败（这一趟共享就此结束）：共享的窗口已经关掉了")),
            1);
    }
};

VT_TEST_GUILESS_MAIN(TestSfuLocal)
#include "test_sfu_local.moc"
