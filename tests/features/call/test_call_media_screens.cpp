// One-to-one calls with real media on the real call screens: two clients composed as the app
// composes its main window, each with the WebRTC engine over GStreamer test sources, signalling
// through the demo backend. Runs inside scripts/with-call-netns (the peers reach each other
// over a veth pair) under xvfb-run (a real X display for the window, the video output and the
// shared windows).
#include "call_fixture.h"
#include "child_guard.h"

#include "composition/features.h"

#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "data/media/webrtc_call_media_engine.h"
#include "domain/session/session_guard_feed.h"
#include "features/call/call_page_host.h"
#include "log_capture.h"
#include "screen_window.h"

#include <QGuiApplication>
#include <QQuickItemGrabResult>
#include <QRasterWindow>

#include <algorithm>

using namespace vt;
using namespace vt::test;

namespace {

WebrtcCallMediaEngine& media(const CallClient& client)
{
    return *qobject_cast<WebrtcCallMediaEngine*>(client.media);
}

// What a picture holds: the test source is colour bars under a running clock.
struct Pixels {
    int white = 0;
    int black = 0;
    int coloured = 0; // strongly coloured: the bars
    int total = 0;
};

Pixels pixelsOf(const QImage& image)
{
    Pixels p;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            p.white += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
            p.black += c.red() < 40 && c.green() < 40 && c.blue() < 40 ? 1 : 0;
            const int most = std::max({ c.red(), c.green(), c.blue() });
            const int least = std::min({ c.red(), c.green(), c.blue() });
            p.coloured += most - least > 120 ? 1 : 0;
            ++p.total;
        }
    }
    return p;
}

} // namespace

class TestCallMediaScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<CallFixture> f;
    std::shared_ptr<CallClient> a; // alice, no window
    std::shared_ptr<CallClient> b; // bob, whose window the test looks at
    std::unique_ptr<ScreenWindow> w;

    QQuickItem* item(const QString& name) const { return w->find(name); }

    // A grab of the item alone, as the scene graph renders it.
    static QImage grab(QQuickItem* item)
    {
        const QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
        if (!result) {
            return {};
        }
        QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
        if (!ready.wait(5000)) {
            return {};
        }
        return result->image();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs) {
            QSKIP("needs a display (runs under xvfb-run)");
        }
    }

    void init()
    {
        // The engine as the app composes it, with test sources for devices.
        qputenv("VANTORELL_AUDIO_SOURCE", "audiotestsrc");
        qputenv("VANTORELL_VIDEO_SOURCE", "videotestsrc");
        qputenv("VANTORELL_AUDIO_SINK", "fakesink");
        f = std::make_unique<CallFixture>();
        f->engineFactory = [](ServiceContainer& c) { return makeCallMediaEngine(c); };
        a = f->client(alice, u"alice"_qs);
        b = f->client(bob, u"bob"_qs);
    }
    void cleanup()
    {
        w.reset();
        a.reset();
        b.reset();
        f.reset();
    }

    // Bob answers Alice's video call in his window: the big view shows Alice's test picture
    // (colour bars, not an empty dark area, with a clock that moves) at the size the engine
    // decodes, and the small one Bob's own preview.
    void remoteViewShowsThePeersPicture()
    {
        b->c->get<DesktopFlags>().setFeatures(true);
        b->c->get<SessionGuardFeed>();
        b->c->get<SessionStore>().markReady();
        w = std::make_unique<ScreenWindow>(*b->c);
        QVERIFY(w->showApp(1280));
        QTRY_VERIFY(w->settled());

        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 1, true));
        QTRY_COMPARE(b->phase(), CallPhase::incoming);
        QTRY_COMPARE(b->c->get<AppRouter>().path(), CallPageHost::kRoute);
        QTRY_VERIFY(w->settled());
        const std::optional<QPointF> answer
            = settledCentre([this] { return item(u"callAnswer"_qs); });
        QVERIFY(answer);
        QTest::mouseClick(&w->window, Qt::LeftButton, {}, answer->toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(b->phase(), CallPhase::connected, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(a->phase(), CallPhase::connected, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(media(*b).remoteFramesDecoded() > 10, 20000);

        QQuickItem* remote = nullptr;
        QTRY_VERIFY((remote = item(u"callVideoOutput_remote"_qs)));
        QQuickItem* view = remote->parentItem();
        // The view reports the decoded size.
        QTRY_COMPARE_WITH_TIMEOUT(
            view->property("frameSize").toSizeF(), QSizeF(media(*b).remoteFrameSize()), 10000);
        QCOMPARE(media(*b).remoteFrameSize(), QSize(640, 480));

        Pixels big;
        QImage first;
        QVERIFY(QTest::qWaitFor(
            [&] {
                first = grab(remote);
                big = pixelsOf(first);
                return big.white > 20 && big.coloured > big.total / 3;
            },
            10000));
        QVERIFY2(big.black < big.total / 2,
            qPrintable(u"black %1 of %2"_qs.arg(big.black).arg(big.total)));
        // The clock runs: a later picture differs from the first.
        QVERIFY(QTest::qWaitFor([&] { return grab(remote) != first; }, 10000));
        QQuickItem* local = item(u"callVideoOutput_local"_qs);
        QVERIFY(local);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const Pixels own = pixelsOf(grab(local));
                return own.white > 0 && own.coloured > 0;
            },
            10000));
        w->screenshot(u"call-media-connected-video"_qs);

        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::idle);
        QTRY_VERIFY(b->c->get<AppRouter>().path() != CallPageHost::kRoute);
        QTRY_COMPARE(media(*b).livePipelines(), 0);
    }

    // A shared window that is minimised (here: unmapped) for a minute and comes back is
    // captured anew once, on the third poll that finds it usable again, through the watch the
    // composition gives the engine and the engine's clock; the peer keeps getting pictures.
    void sharedWindowIsRecapturedOnReturn()
    {
        QRasterWindow shared;
        shared.setTitle(u"Shared window"_qs);
        shared.resize(320, 200);
        shared.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shared));

        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 1, true));
        QTRY_COMPARE(b->phase(), CallPhase::incoming);
        vt::test::await(b->calls().accept());
        QTRY_COMPARE_WITH_TIMEOUT(a->phase(), CallPhase::connected, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(media(*b).remoteFramesDecoded() > 5, 20000);

        LogCapture log;
        const QString recaptured = u"[通话] 重新截取了共享内容"_qs;
        QCOMPARE(
            vt::test::await(a->media->startScreenShare(QString::number(shared.winId()), false)),
            ScreenShareAudioRoute::off);
        const QSize size = shared.size() * shared.devicePixelRatio();
        QTRY_COMPARE_WITH_TIMEOUT(media(*b).remoteFrameSize(), size, 20000);

        // Shown all along: no recapture.
        a->seconds(10);
        QCOMPARE(log.count(recaptured), 0);

        shared.hide();
        QTRY_VERIFY(!shared.isExposed());
        a->seconds(60);
        QCOMPARE(log.count(recaptured), 0);
        shared.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shared));
        a->seconds(2); // usable since the first poll, 1 s on the second
        QCOMPARE(log.count(recaptured), 0);
        a->seconds(1); // 2 s: back
        QTRY_COMPARE(log.count(recaptured), 1);
        a->seconds(30);
        QCOMPARE(log.count(recaptured), 1);
        QVERIFY(media(*a).isSharingScreen());
        const qint64 before = media(*b).remoteFramesDecoded();
        QTRY_VERIFY_WITH_TIMEOUT(media(*b).remoteFramesDecoded() > before + 5, 10000);
        QCOMPARE(media(*b).remoteFrameSize(), size);

        vt::test::await(a->media->stopScreenShare());
        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QTRY_COMPARE(media(*a).livePipelines(), 0);
    }

    // The shared window is gone from the screen when its capture is taken again: the share
    // ends on the engine's side, the controller hears of it and stops showing it, and the
    // camera keeps the switch the user left (off) instead of coming on behind the user's back.
    void failedRecaptureEndsTheShare()
    {
        QRasterWindow shared;
        shared.setTitle(u"Shared window"_qs);
        shared.resize(320, 200);
        shared.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shared));

        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 1, true));
        QTRY_COMPARE(b->phase(), CallPhase::incoming);
        vt::test::await(b->calls().accept());
        QTRY_COMPARE_WITH_TIMEOUT(a->phase(), CallPhase::connected, 20000);
        a->calls().toggleCamera();
        QVERIFY(!a->calls().viewState().cameraEnabled);
        QVERIFY(!a->media->hasLocalVideo());

        vt::test::await(a->calls().toggleScreenShare(QString::number(shared.winId()), false));
        QVERIFY(a->calls().viewState().screenSharing);
        QVERIFY(media(*a).isSharingScreen());
        QTRY_COMPARE_WITH_TIMEOUT(
            media(*b).remoteFrameSize(), shared.size() * shared.devicePixelRatio(), 20000);

        LogCapture log;
        shared.hide();
        QTRY_VERIFY(!shared.isExposed());
        bool failed = false;
        try {
            vt::test::await(a->media->recaptureScreenShare());
        } catch (const CallMediaException& e) {
            failed = e.message() == u"重新共享屏幕失败"_qs;
        }
        QVERIFY(failed);
        QTRY_VERIFY(!a->calls().viewState().screenSharing);
        QVERIFY(!media(*a).isSharingScreen());
        QVERIFY(!a->media->hasLocalVideo());
        QVERIFY(!a->calls().viewState().cameraEnabled);
        QCOMPARE(log.count(u"[通话] 共享的内容没能重新截取，共享已经结束"_qs), 1);

        // The next share starts afresh and its stop leaves the camera off again.
        shared.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shared));
        vt::test::await(a->calls().toggleScreenShare(QString::number(shared.winId()), false));
        QVERIFY(a->calls().viewState().screenSharing);
        vt::test::await(a->calls().toggleScreenShare(QString(), false));
        QVERIFY(!a->calls().viewState().screenSharing);
        QVERIFY(!a->media->hasLocalVideo());

        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QTRY_COMPARE(media(*a).livePipelines(), 0);
    }
};

int main(int argc, char* argv[])
{
    vt::test::guardChildren();
    // Run under xvfb-run: a real X display, where the video output draws and windows exist.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    TestCallMediaScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_call_media_screens.moc"
