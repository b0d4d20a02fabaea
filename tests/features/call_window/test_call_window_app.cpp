// The call window through the app as the host program runs it: the main engine signed in as
// alice against the demo backend (bob is its scripted peer), each call window a real child
// engine of its own, the two engines talking only over the host's channels.
#include "call_window_app.h"
#include "test_main.h"

#include "core/channel/method_channel.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "demo_calls.h"
#include "domain/call/call_controller.h"
#include "domain/call/call_window_media_engine.h"
#include "domain/call/one_to_one_call_controller.h"
#include "features/call/call_window_host.h"
#include "hostile_name.h"
#include "log_capture.h"
#include "screen_window.h"

#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const QString kAlice = QStringLiteral("10001");
const QString kBob = QStringLiteral("10002");

int hangupsPosted(DemoBackend& demo)
{
    int n = 0;
    for (const RecordedRequest& r :
        demo.loopback().requestsTo(QStringLiteral("/enterprise/im/sendToMsg"))) {
        n += r.body.contains("\"hangup\"") ? 1 : 0;
    }
    return n;
}

// The text of the newest call record the demo server holds.
QString newestRecordText(DemoBackend& demo)
{
    const QList<DemoMessage>& all = demo.store().messages();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (it->type == u"webrtc") {
            return it->content;
        }
    }
    return {};
}

} // namespace

class TestCallWindowApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qunsetenv("VANTORELL_UNDER_TEST");
        // The main window's own engine, when a call falls back to it, on test sources.
        qputenv("VANTORELL_AUDIO_SOURCE", "audiotestsrc");
        qputenv("VANTORELL_VIDEO_SOURCE", "videotestsrc");
        qputenv("VANTORELL_AUDIO_SINK", "fakesink");
    }
    void callRunsInTheWindowAndItsHangupEndsIt();
    void secondCallGetsItsOwnWindow();
    void windowThatNeverRegistersFallsBack();
    void windowLostMidCallEndsTheCall();
    void closeButtonHangsUpOnceAndCloses();
    void diagnosticsClickOpensTheSheetInTheMainWindow();
    void runningCallStaysWithinReach();
    void callerNameIsShownByTheRule();

private:
    static void place(CallWindowApp& app, int type)
    {
        auto& calls = app.get<CallController>();
        spawnCall(calls.start(QString(), kBob, QStringLiteral("Bob"), true, type, true));
    }
    static void spawnCall(QCoro::Task<> task)
    {
        [](QCoro::Task<> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task));
    }
};

void TestCallWindowApp::callRunsInTheWindowAndItsHangupEndsIt()
{
    DemoBackend demo;
    QVERIFY(demo.start());
    QVERIFY(demo.loadDefaultSeed());
    CallWindowApp app(demo);
    app.start();
    auto& calls = app.get<CallController>();
    auto* proxy = qobject_cast<CallWindowMediaEngine*>(&app.get<CallMediaEngine>());
    QVERIFY2(proxy, "the main window's calls run through the window proxy");

    place(app, 1);
    QVERIFY(app.until([&] { return app.windowOf(0) != nullptr; }));
    DesktopCallWindow* window = app.windowOf(0);
    // The state pushes reach the window, and the media run there only.
    QVERIFY(app.until([&] {
        return window->state().session.phase == CallPhase::outgoing
            && window->state().session.peerId == kBob;
    }));
    QVERIFY(app.until([&] {
        return app.children.at(0)->media
            && app.children.at(0)->media->ops.contains(QStringLiteral("open"));
    }));
    QVERIFY(!proxy->fellBack());
    QVERIFY(!proxy->fallbackEngine()); // no pipeline in the main engine
    QCOMPARE(app.children.at(0)->window->width(), 600);
    QVERIFY(app.get<AppRouter>().path() != CallWindowHost::kRoute);

    // The server's record names the call while it rings.
    QVERIFY(app.until([&] { return newestRecordText(demo) == QStringLiteral("视频通话"); }));
    QVERIFY(app.until([&] { return DemoCalls::of(demo)->answer(kBob); }));
    QVERIFY(app.until(
        [&] { return app.children.at(0)->media->ops.contains(QStringLiteral("applyAnswer")); }));
    QCOMPARE(calls.phase(), CallPhase::connecting);
    QVERIFY(app.until([&] { return window->state().session.phase == CallPhase::connecting; }));

    // The window's hang-up button ends the call on both sides and closes the window.
    const int before = hangupsPosted(demo);
    window->action(QStringLiteral("hangup"));
    QVERIFY(app.until([&] { return calls.phase() == CallPhase::ended; }));
    QVERIFY(app.until([&] { return hangupsPosted(demo) > before; }));
    QVERIFY(app.until([&] { return !app.children.at(0)->window; }));
    // An answered call's record ends with its talk time.
    QVERIFY2(newestRecordText(demo).startsWith(QStringLiteral("通话时长 00:")),
        qPrintable(newestRecordText(demo)));
}

void TestCallWindowApp::secondCallGetsItsOwnWindow()
{
    DemoBackend demo;
    QVERIFY(demo.start());
    QVERIFY(demo.loadDefaultSeed());
    CallWindowApp app(demo);
    app.start();
    auto& calls = app.get<CallController>();
    auto& host = app.get<CallWindowHost>();

    place(app, 0);
    QVERIFY(app.until([&] { return app.windowOf(0) && !app.windowOf(0)->token().isEmpty(); }));
    const QString firstToken = host.token();
    QCOMPARE(app.windowOf(0)->token(), firstToken);
    QCOMPARE(app.children.at(0)->window->width(), 420);
    app.windowOf(0)->action(QStringLiteral("hangup"));
    QVERIFY(app.until([&] { return calls.phase() == CallPhase::ended; }));
    QVERIFY(app.until([&] { return !app.children.at(0)->window; }));

    place(app, 1);
    QVERIFY(app.until([&] { return app.windowOf(1) && !app.windowOf(1)->token().isEmpty(); }));
    QVERIFY(host.token() != firstToken);
    QVERIFY(app.until([&] {
        return app.children.at(1)->media
            && app.children.at(1)->media->ops.contains(QStringLiteral("open"));
    }));

    // A hang-up from the first call's window (a late report) is not this call's.
    LogCapture log;
    MethodChannel events(callwindow::kEventsChannel, app.hosted->mainMessenger->host());
    const QVariantMap stale { { QStringLiteral("action"), QStringLiteral("hangup") },
        { QStringLiteral("token"), firstToken } };
    const QVariant answered = await(events.invokeMethod(QStringLiteral("action"), stale));
    QCOMPARE(answered.toMap().value(QStringLiteral("ok")), QVariant(true));
    QVERIFY(app.until([&] { return log.count(QStringLiteral("别的通话的窗口发的动作")) > 0; }));
    QCOMPARE(calls.phase(), CallPhase::outgoing);

    app.windowOf(1)->action(QStringLiteral("hangup"));
    QVERIFY(app.until([&] { return calls.phase() == CallPhase::ended; }));
    QVERIFY(app.until([&] { return !app.children.at(1)->window; }));
}

void TestCallWindowApp::windowThatNeverRegistersFallsBack()
{
    DemoBackend demo;
    QVERIFY(demo.start());
    QVERIFY(demo.loadDefaultSeed());
    CallWindowApp app(demo);
    app.startChildren = false;
    app.start();
    auto& calls = app.get<CallController>();
    auto* proxy = qobject_cast<CallWindowMediaEngine*>(&app.get<CallMediaEngine>());
    QVERIFY(proxy);

    place(app, 0);
    QVERIFY(app.until([&] { return !app.children.isEmpty(); }));
    // No handler: retried until the deadline, then the call runs in the main window.
    QVERIFY(app.until([&] { return proxy->fellBack(); }, 60000, 100));
    QVERIFY(app.until([&] { return app.get<AppRouter>().path() == CallWindowHost::kRoute; }));
    QVERIFY(calls.session().isActive());

    // The call goes on in the main window's engine, and ends there.
    QVERIFY(app.until(
        [&] { return proxy->fallbackEngine() && proxy->fallbackEngine()->hasLocalStream(); }));
    QVERIFY(app.until([&] { return DemoCalls::of(demo)->answer(kBob); }));
    QVERIFY(app.until([&] { return app.mainMedia->ops.contains(QStringLiteral("applyAnswer")); }));
    QCOMPARE(calls.phase(), CallPhase::connecting);
    spawnCall(calls.hangup());
    QVERIFY(app.until([&] { return !calls.session().isActive(); }));
    QVERIFY(app.until([&] { return app.get<AppRouter>().path() != CallWindowHost::kRoute; }));
}

void TestCallWindowApp::windowLostMidCallEndsTheCall()
{
    DemoBackend demo;
    QVERIFY(demo.start());
    QVERIFY(demo.loadDefaultSeed());
    CallWindowApp app(demo);
    app.start();
    auto& calls = app.get<CallController>();

    place(app, 1);
    QVERIFY(app.until([&] { return app.windowOf(0) != nullptr; }));
    QVERIFY(app.until([&] { return DemoCalls::of(demo)->answer(kBob); }));
    QVERIFY(app.until([&] {
        return app.children.at(0)->media
            && app.children.at(0)->media->ops.contains(QStringLiteral("applyAnswer"));
    }));
    const int before = hangupsPosted(demo);
    // The window goes without a word; the next statistics sample finds it gone.
    delete app.children.at(0)->window.data();
    QVERIFY(app.until([&] { return calls.phase() == CallPhase::ended; }, 30000));
    QVERIFY(app.until([&] { return hangupsPosted(demo) > before; }));
    QVERIFY(app.get<AppRouter>().path() != CallWindowHost::kRoute);
}

void TestCallWindowApp::closeButtonHangsUpOnceAndCloses()
{
    DemoBackend demo;
    QVERIFY(demo.start());
    QVERIFY(demo.loadDefaultSeed());
    CallWindowApp app(demo);
    app.start();
    auto& calls = app.get<CallController>();

    place(app, 1);
    QVERIFY(app.until([&] { return app.windowOf(0) && !app.windowOf(0)->token().isEmpty(); }));
    QVERIFY(app.until([&] {
        return app.children.at(0)->media
            && app.children.at(0)->media->ops.contains(QStringLiteral("open"));
    }));
    LogCapture log;
    DesktopCallWindow* window = app.windowOf(0);
    // A second click while the first still closes sends nothing more.
    window->closeRequested();
    window->closeRequested();
    QVERIFY(app.until([&] { return calls.phase() == CallPhase::ended; }));
    QVERIFY(app.until([&] { return !app.children.at(0)->window; }));
    QCOMPARE(log.count(QStringLiteral("[通话] 本机挂断")), 1);
}

void TestCallWindowApp::diagnosticsClickOpensTheSheetInTheMainWindow()
{
    DemoBackend demo;
    QVERIFY(demo.start());
    QVERIFY(demo.loadDefaultSeed());
    CallWindowApp app(demo);
    app.start();

    place(app, 1);
    QVERIFY(app.until([&] { return app.windowOf(0) && !app.windowOf(0)->token().isEmpty(); }));
    QVERIFY(app.until([&] {
        return app.children.at(0)->media
            && app.children.at(0)->media->ops.contains(QStringLiteral("open"));
    }));
    Dialogs& mainDialogs = app.get<Dialogs>();
    QSignalSpy opened(&mainDialogs, &Dialogs::popupOpened);

    // A right click on the call window's button bar, the window in front.
    QQuickWindow* shown = app.children.at(0)->window;
    QQuickWindow* main = app.hosted->app.window.get();
    shown->requestActivate();
    QVERIFY(app.until([&] { return QGuiApplication::focusWindow() == shown; }));
    const std::optional<QPointF> at = settledCentre(
        [&] { return findVisibleItem(shown->contentItem(), QStringLiteral("callControls")); });
    QVERIFY(at);
    QTest::mouseClick(shown, Qt::RightButton, {}, at->toPoint());

    // The call's live diagnostics open over the main window, not in the call window.
    QVERIFY(app.until([&] { return !opened.isEmpty(); }));
    QObject* popup = opened.at(0).at(0).value<QObject*>();
    QVERIFY(app.until([&] { return popup->property("opened").toBool(); }));
    auto* sheet = popup->property("contentObject").value<QQuickItem*>();
    QVERIFY(sheet);
    QCOMPARE(sheet->window(), main);
    // The main window comes forward with it.
    QVERIFY(app.until([&] { return QGuiApplication::focusWindow() == main; }));
    QQuickItem* subtitle = findVisibleItem(sheet, QStringLiteral("diagSubtitle"));
    QVERIFY(subtitle);
    QVERIFY2(subtitle->property("text").toString().contains(QStringLiteral("Bob")),
        qPrintable(subtitle->property("text").toString()));
    QVERIFY(findVisibleItem(sheet, QStringLiteral("diagVerdict")));
    QVERIFY(!app.children.at(0)->engine->container().get<Dialogs>().currentPopup());

    app.windowOf(0)->action(QStringLiteral("hangup"));
    QVERIFY(app.until([&] { return !app.children.at(0)->window; }));
}

// A caller whose name is 100 000 characters with a right-to-left override rings: the call, the
// call window's title and the name on its page show the name cut short and without the override.
void TestCallWindowApp::callerNameIsShownByTheRule()
{
    DemoBackend demo;
    QVERIFY(demo.start());
    QVERIFY(demo.loadDefaultSeed());
    demo.store().user(kBob)->realname = hostileName();
    CallWindowApp app(demo);
    app.start();
    auto& calls = app.get<CallController>();

    QVERIFY(DemoCalls::of(demo)->call(kBob, kAlice, 1));
    QVERIFY(app.until([&] { return calls.phase() == CallPhase::incoming; }));
    QCOMPARE(calls.session().peerName, hostileNameShown());
    QVERIFY(app.until([&] { return app.windowOf(0) && app.children.at(0)->window; }));
    QQuickWindow* shown = app.children.at(0)->window;
    QVERIFY(app.until([&] { return shown->title() == hostileNameShown(); }));
    QCOMPARE(app.windowOf(0)->state().session.peerName, hostileNameShown());
    QVERIFY(app.until([&] {
        QQuickItem* name = findVisibleItem(shown->contentItem(), QStringLiteral("callPeerName"));
        return name && name->property("text").toString() == hostileNameShown();
    }));

    app.windowOf(0)->action(QStringLiteral("hangup"));
    QVERIFY(app.until([&] { return calls.phase() == CallPhase::ended; }));
    QVERIFY(app.until([&] { return !app.children.at(0)->window; }));
}

void TestCallWindowApp::runningCallStaysWithinReach()
{
    DemoBackend demo;
    QVERIFY(demo.start());
    QVERIFY(demo.loadDefaultSeed());
    CallWindowApp app(demo);
    app.start();
    auto& calls = app.get<CallController>();
    QQuickWindow* main = app.hosted->app.window.get();
    const auto pill
        = [&] { return findVisibleItem(main->contentItem(), QStringLiteral("callMiniBar")); };
    QVERIFY(!pill());

    place(app, 1);
    QVERIFY(app.until([&] { return app.windowOf(0) && !app.windowOf(0)->token().isEmpty(); }));
    QVERIFY(app.until([&] {
        return app.children.at(0)->media
            && app.children.at(0)->media->ops.contains(QStringLiteral("open"));
    }));
    QQuickWindow* shown = app.children.at(0)->window;
    // While the call runs in its window, the main window shows its pill with the peer.
    QVERIFY(app.until([&] { return pill() != nullptr; }));
    QQuickItem* title = findVisibleItem(pill(), QStringLiteral("callMiniBarTitle"));
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(), QStringLiteral("Bob"));

    // The diagnostics sheet brings the main window forward; closing it brings the call
    // window back in front.
    Dialogs& mainDialogs = app.get<Dialogs>();
    QSignalSpy opened(&mainDialogs, &Dialogs::popupOpened);
    app.windowOf(0)->action(QStringLiteral("diagnostics"));
    QVERIFY(app.until([&] { return !opened.isEmpty(); }));
    QObject* popup = opened.at(0).at(0).value<QObject*>();
    QVERIFY(app.until([&] { return popup->property("opened").toBool(); }));
    QVERIFY(app.until([&] { return QGuiApplication::focusWindow() == main; }));
    QTest::keyClick(main, Qt::Key_Escape);
    QVERIFY(app.until([&] { return !mainDialogs.currentPopup(); }));
    QVERIFY(app.until([&] { return QGuiApplication::focusWindow() == shown; }));
    QVERIFY(calls.viewState().isActive());

    // With the main window in front, a click on the pill brings the call window back.
    main->requestActivate();
    QVERIFY(app.until([&] { return QGuiApplication::focusWindow() == main; }));
    const std::optional<QPointF> at = settledCentre([&] { return pill(); });
    QVERIFY(at);
    QTest::mouseClick(main, Qt::LeftButton, {}, at->toPoint());
    QVERIFY(app.until([&] { return QGuiApplication::focusWindow() == shown; }));

    // Escape in the call window hangs up; the pill goes with the call.
    const int before = hangupsPosted(demo);
    QTest::keyClick(shown, Qt::Key_Escape);
    QVERIFY(app.until([&] { return calls.phase() == CallPhase::ended; }));
    QVERIFY(app.until([&] { return hangupsPosted(demo) > before; }));
    QVERIFY(app.until([&] { return !app.children.at(0)->window; }));
    QVERIFY(app.until([&] { return pill() == nullptr; }));
    // A call the caller gave up before any answer.
    QVERIFY(app.until([&] { return newestRecordText(demo) == QStringLiteral("已取消"); }));
}

VT_TEST_WIDGETS_MAIN(TestCallWindowApp)
#include "test_call_window_app.moc"
