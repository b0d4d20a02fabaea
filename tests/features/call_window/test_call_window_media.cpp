// A call whose media run only in the call window: the main engine inside the host signed in as
// alice, the call window a real child engine with the WebRTC engine the app builds over
// GStreamer test sources, and the demo backend's scripted bob answering with real media.
// Runs inside scripts/with-call-netns, where the two peers reach each other over a veth pair.
#include "call_window_app.h"
#include "test_main.h"

#include "core/router/app_router.h"
#include "data/media/webrtc_call_media_engine.h"
#include "demo_calls.h"
#include "domain/call/call_controller.h"
#include "features/call/call_window_host.h"
#include "screen_window.h"

#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const QString kBob = QStringLiteral("10002");

} // namespace

class TestCallWindowMedia : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qunsetenv("VANTORELL_UNDER_TEST");
        qputenv("VANTORELL_DEMO_CALL_MEDIA", "1");
        qputenv("VANTORELL_AUDIO_SOURCE", "audiotestsrc");
        qputenv("VANTORELL_VIDEO_SOURCE", "videotestsrc");
        qputenv("VANTORELL_AUDIO_SINK", "fakesink");
    }

    // Alice calls bob with video; bob answers. Pictures flow both ways between the window's
    // engine and bob's, the main window never builds an engine of its own for the call, and
    // the window's hang-up button ends the call on both sides and closes the window.
    void pipelineRunsOnlyInTheWindow()
    {
        DemoBackend demo;
        QVERIFY(demo.start());
        QVERIFY(demo.loadDefaultSeed());
        CallWindowApp app(demo);
        app.realMedia = true;
        app.start();
        auto& calls = app.get<CallController>();
        auto* proxy = qobject_cast<CallWindowMediaEngine*>(&app.get<CallMediaEngine>());
        QVERIFY2(proxy, "the main window's calls run through the window proxy");
        DemoCalls& bob = *DemoCalls::of(demo);

        [](QCoro::Task<> t) -> QCoro::Task<> { co_await std::move(t); }(
                                calls.start(QString(), kBob, QStringLiteral("Bob"), true, 1, true));
        // The main window's clock goes no faster than real time while real media work.
        QVERIFY(app.until([&] { return app.windowOf(0) != nullptr; }, 20000, 20));
        DesktopCallWindow* window = app.windowOf(0);
        auto* media = qobject_cast<WebrtcCallMediaEngine*>(&window->engine());
        QVERIFY2(media, "the call window runs the app's WebRTC engine");

        QVERIFY(app.until([&] { return bob.answer(kBob); }, 20000, 20));
        QVERIFY(app.until([&] { return calls.phase() == CallPhase::connected; }, 60000, 20));
        QVERIFY(app.until(
            [&] { return media->remoteFramesDecoded() > 5 && bob.framesDecodedBy(kBob) > 5; },
            30000, 20));
        // The state pushes keep the window on the call's phase.
        QVERIFY(app.until(
            [&] { return window->state().session.phase == CallPhase::connected; }, 10000, 20));
        QVERIFY(!proxy->fellBack());
        QVERIFY2(!proxy->fallbackEngine(), "no pipeline of the call in the main engine");
        QVERIFY(app.get<AppRouter>().path() != CallWindowHost::kRoute);

        // A click on the window's hang-up button.
        QQuickWindow* shown = app.children.at(0)->window;
        const std::optional<QPointF> at = settledCentre(
            [&] { return findVisibleItem(shown->contentItem(), QStringLiteral("callHangup")); });
        QVERIFY(at);
        QTest::mouseClick(shown, Qt::LeftButton, {}, at->toPoint());
        QVERIFY(app.until([&] { return calls.phase() == CallPhase::ended; }, 20000, 20));
        QVERIFY(app.until([&] { return !bob.inCall(kBob); }, 20000, 20));
        QVERIFY(app.until([&] { return !app.children.at(0)->window; }, 20000, 20));
        QVERIFY(!proxy->fallbackEngine());
    }
};

VT_TEST_WIDGETS_MAIN(TestCallWindowMedia)
#include "test_call_window_media.moc"
