/*
 * Drives the app info, tray, media session and child window handlers with method calls and checks
 * both the replies and what reached the fake desktop objects. viaCodec encodes a call, lets
 * MethodChannel::answer run the handler and decodes the reply, so argument types are tested as
 * they arrive after encoding. The two tests with several engines call handle() directly and watch
 * button presses come back through each engine's Messenger. Each test builds its own handler,
 * table or registry, so no state passes between them. A fake is owned by its handler or table
 * while the test keeps a raw pointer to it, good only while that owner keeps the fake.
 */
#include "await.h"
#include "fakes.h"
#include "test_main.h"

#include "channels/app_info_handler.h"
#include "channels/child_window_handler.h"
#include "channels/child_window_registry.h"
#include "channels/media_session_handler.h"
#include "channels/media_session_table.h"
#include "channels/tray_channel_handler.h"
#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/platform/system_media_session.h"
#include "manual_clock.h"

#include <QTest>
#include <QWindow>

using namespace vt;
using vt::host::ChildWindowHandler;
using vt::test::FakeMediaControls;
using vt::test::FakeWindowOps;

namespace {

// Turns a plain synchronous handler into the coroutine form that MethodChannel::answer takes. Both
// parameters are by value, so the coroutine frame holds its own copies and does not depend on the
// caller's.
QCoro::Task<MethodResult> runSync(MethodChannel::SyncHandler h, MethodCall call)
{
    co_return h(call);
}

// One call as the channel delivers it: encoded, answered, decoded.
MethodResult viaCodec(
    const MethodChannel::SyncHandler& handler, const QString& method, const QVariant& args = {})
{
    // The handler is captured by copy and the call is moved on into the coroutine, so nothing in
    // the task refers back to this lambda's parameters.
    const MethodChannel::Handler async
        = [handler](MethodCall c) { return runSync(handler, std::move(c)); };
    // The answer is a task that yields the encoded reply, so the test waits for it here before
    // decoding.
    const QByteArray reply = test::await(
        MethodChannel::answer(async, MethodCodec::encodeMethodCall({ method, args })));
    return MethodCodec::decodeResult(reply);
}

// A failing QCOMPARE returns only from this function: the failure is recorded, but the calling
// test goes on with its next line.
void expectError(const MethodResult& r, const QString& code, const QString& message)
{
    QCOMPARE(int(r.kind), int(MethodResult::Kind::Error));
    QCOMPARE(r.code, code);
    QCOMPARE(r.message, message);
}

} // namespace

// The host's channel handlers through the codec, with fakes for the desktop.
class TestHostChannels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appInfoAnswersTheBuild();
    void trayConfigure();
    void mediaSessionUpdateAndClear();
    void mediaButtonsGoToTheLastUpdatingEngine();
    void oneAudiblePlayerAcrossWindows();
    // Qt Test runs the slot ending in _data first, then calls the slot of the same name once for
    // each row it added.
    void childWindowArguments_data();
    void childWindowArguments();
    void childWindowWithoutWindow();
    void centreAndPip();
    void windowFitsALowScreen();
    void pipKeepsClearOfTheMainWindow_data();
    void pipKeepsClearOfTheMainWindow();
    void dragStaysInTheWorkArea();
};

// The build string is cut at the plus sign, so "1.0.1+261016" is answered as the name "1.0.1",
// with the number beside it as the code. Arguments make no difference: none, a list and a string
// all get the same map.
void TestHostChannels::appInfoAnswersTheBuild()
{
    const host::AppInfoHandler info(QStringLiteral("1.0.1+261016"), 261016);
    auto h = [&info](const MethodCall& c) { return info.handle(c); };
    for (const QVariant& args : { QVariant(), QVariant(QVariantList { 1 }), QVariant("x") }) {
        const MethodResult r = viaCodec(h, "version", args);
        QCOMPARE(int(r.kind), int(MethodResult::Kind::Success));
        QCOMPARE(r.value, QVariant(QVariantMap { { "name", "1.0.1" }, { "code", 261016 } }));
        // Checked apart from the map because QVariant compares numbers of different types by
        // value, so a 64-bit code would pass the comparison above.
        QCOMPARE(r.value.toMap().value("code").typeId(), QMetaType::Int);
    }
    QCOMPARE(int(viaCodec(h, "update").kind), int(MethodResult::Kind::NotImplemented));
}

void TestHostChannels::trayConfigure()
{
    test::FakeTray tray;
    host::TrayChannelHandler handler(tray);
    auto h = [&handler](const MethodCall& c) { return handler.handle(c); };
    QCOMPARE(tray.openLabel(), QStringLiteral("打开 Vantorell"));
    QCOMPARE(tray.exitLabel(), QStringLiteral("退出"));

    // One call covers three cases: an empty label, a usable one and a value of the wrong type.
    // None of them makes the call fail.
    const MethodResult ok = viaCodec(
        h, "configure", QVariantMap { { "open", "" }, { "exit", "Quit" }, { "balloon", 3 } });
    QCOMPARE(ok.value, QVariant(true));
    QCOMPARE(tray.openLabel(), QStringLiteral("打开 Vantorell")); // empty keeps the default
    QCOMPARE(tray.exitLabel(), QStringLiteral("Quit"));
    QVERIFY(tray.balloonText().isEmpty()); // not a string counts as empty

    // The icon is added first, so its absence cannot be the reason that no balloon is recorded
    // below.
    tray.add({});
    tray.showBalloon("Vantorell");
    QVERIFY(tray.balloons.isEmpty()); // no balloon while its text is empty

    // Wrong kinds inside the map are tolerated, but arguments that are not a map at all are
    // refused.
    expectError(viaCodec(h, "configure", QVariantList { "a" }), "bad_args",
        "configure 需要一个 {open,exit,balloon}");
    QCOMPARE(int(viaCodec(h, "show").kind), int(MethodResult::Kind::NotImplemented));
}

void TestHostChannels::mediaSessionUpdateAndClear()
{
    // Each set of controls the factory makes is noted here by raw pointer. The table owns them, so
    // an entry may be used only until its window is released.
    QList<FakeMediaControls*> made;
    bool offer = true;
    host::MediaSessionTable table([&](QWindow*, int) -> std::unique_ptr<platform::MediaControls> {
        // Turning offer off later makes the factory return null, as on a desktop without media
        // controls.
        if (!offer) {
            return nullptr;
        }
        auto c = std::make_unique<FakeMediaControls>();
        made.append(c.get());
        return c;
    });
    QWindow window;
    Messenger messenger;
    MethodChannel channel(host::MediaSessionHandler::kChannel, messenger.host());
    host::MediaSessionHandler handler(&window, &channel, table);
    auto h = [&handler](const MethodCall& c) { return handler.handle(c); };

    // "clear" first: answered, and no session is made.
    QCOMPARE(viaCodec(h, "clear").value, QVariant(true));
    QVERIFY(made.isEmpty());

    // Integers and reals are read alike.
    QCOMPARE(viaCodec(h, "update",
                 QVariantMap { { "playing", true }, { "title", "歌" }, { "artist", "人" },
                     { "album", "集" }, { "duration", 215.5 }, { "position", qlonglong(12) } })
                 .value,
        QVariant(true));
    QCOMPARE(made.size(), 1);
    QCOMPARE(made[0]->track.title, QStringLiteral("歌"));
    QCOMPARE(made[0]->track.durationSeconds, 215.5);
    // The position went in as the integer 12 and comes out as a real, so whole seconds need no
    // special form from the sender.
    QCOMPARE(made[0]->track.positionSeconds, 12.0);
    QVERIFY(made[0]->track.playing);

    // Not a map: an empty map; wrong kinds count as empty or 0.
    viaCodec(h, "update", QVariantList { 1 });
    // The update replaces the whole track: the title sent before is gone, not kept.
    QCOMPARE(made[0]->track.title, QString());
    viaCodec(
        h, "update", QVariantMap { { "title", 5 }, { "duration", "60" }, { "playing", "yes" } });
    // Text is not parsed as a number: "60" gives 0 seconds, not 60.
    QCOMPARE(made[0]->track.durationSeconds, 0.0);
    QVERIFY(!made[0]->track.playing);
    QCOMPARE(made.size(), 1); // one session per window
    QCOMPARE(viaCodec(h, "clear").value, QVariant(true));
    QCOMPARE(made[0]->clears, 1);
    QCOMPARE(int(viaCodec(h, "stop").kind), int(MethodResult::Kind::NotImplemented));

    // No controls from the desktop: false.
    QWindow other;
    // A second window is needed here, because the first already has its controls and its updates
    // no longer ask the factory.
    offer = false;
    host::MediaSessionHandler none(&other, &channel, table);
    QCOMPARE(
        viaCodec([&none](const MethodCall& c) { return none.handle(c); }, "update", QVariantMap {})
            .value,
        QVariant(false));

    // Released with its window: a later window starts fresh.
    const std::shared_ptr<bool> released = made[0]->releasedMark;
    // The mark was copied out beforehand because the controls are deleted after their release,
    // which leaves made[0] dangling from here on.
    table.release(&window);
    QVERIFY(*released);
    QVERIFY(!table.find(&window));
}

// Two engines share one window and therefore one set of controls. A press goes to the engine whose
// handler took the latest update, travels over that engine's messenger and ends in the callback
// bound on its app side.
void TestHostChannels::mediaButtonsGoToTheLastUpdatingEngine()
{
    QList<FakeMediaControls*> made;
    host::MediaSessionTable table([&](QWindow*, int) {
        auto c = std::make_unique<FakeMediaControls>();
        made.append(c.get());
        return c;
    });
    QWindow window;
    Messenger first;
    Messenger second;
    QStringList pressed;
    SystemMediaSession firstApp(first.app());
    SystemMediaSession secondApp(second.app());
    // The callbacks are next, pause, play and previous, in that order; the last two stay empty as
    // this test does not press them. The number in each entry tells which engine was reached.
    firstApp.bind({ [&] { pressed << "1:next"; }, [&] { pressed << "1:pause"; }, {}, {} });
    secondApp.bind({ [&] { pressed << "2:next"; }, [&] { pressed << "2:pause"; }, {}, {} });
    MethodChannel firstChannel(host::MediaSessionHandler::kChannel, first.host());
    MethodChannel secondChannel(host::MediaSessionHandler::kChannel, second.host());
    host::MediaSessionHandler a(&window, &firstChannel, table);
    host::MediaSessionHandler b(&window, &secondChannel, table);

    (void)a.handle({ "update", QVariantMap {} });
    made[0]->press(platform::MediaControls::Button::Next);
    // The press arrives through the messenger and may need the event loop, so the list is polled
    // rather than read at once.
    QTRY_COMPARE(pressed, QStringList { "1:next" });
    (void)b.handle({ "update", QVariantMap {} });
    // The same made[0] is pressed after the second engine's update: the target has changed, not
    // the controls.
    made[0]->press(platform::MediaControls::Button::Stop); // stop reads as pause
    QTRY_COMPARE(pressed, (QStringList { "1:next", "2:pause" }));
}

// When one window's player starts, the table asks another window's playing one to pause. Each
// entry in pressed is such a request, so the exact list shows who was asked, in what order and how
// often.
void TestHostChannels::oneAudiblePlayerAcrossWindows()
{
    // No desktop controls at all: the windows' players still take turns.
    host::MediaSessionTable table([](QWindow*, int) { return nullptr; });
    QWindow mainWindow;
    QWindow musicWindow;
    Messenger mainEngine;
    Messenger musicEngine;
    QStringList pressed;
    SystemMediaSession mainApp(mainEngine.app());
    SystemMediaSession musicApp(musicEngine.app());
    mainApp.bind({ {}, [&] { pressed << "main:pause"; }, {}, {} });
    musicApp.bind({ {}, [&] { pressed << "music:pause"; }, {}, {} });
    MethodChannel mainChannel(host::MediaSessionHandler::kChannel, mainEngine.host());
    MethodChannel musicChannel(host::MediaSessionHandler::kChannel, musicEngine.host());
    host::MediaSessionHandler main(&mainWindow, &mainChannel, table);
    host::MediaSessionHandler music(&musicWindow, &musicChannel, table);
    // Reports a play state straight to the handler, without the codec, and ignores the answer,
    // since only the pauses sent to the other window matter here.
    const auto playing = [](host::MediaSessionHandler& h, bool on) {
        (void)h.handle({ "update", QVariantMap { { "playing", on }, { "title", "歌" } } });
    };

    playing(music, true);
    playing(music, true); // a position update of the same song pauses nobody
    // Lets a pause that is still queued arrive first; otherwise the empty list would prove
    // nothing.
    QCoreApplication::processEvents();
    QVERIFY(pressed.isEmpty());
    // A music card played in the main window: the music window pauses, only it.
    playing(main, true);
    QTRY_COMPARE(pressed, QStringList { "music:pause" });
    // The music window confirms its pause, so the main window's next update finds nobody else
    // playing and asks for nothing.
    playing(music, false);
    playing(main, true);
    // The music window plays again: now the main window pauses.
    playing(music, true);
    // Comparing the whole list also shows that the main window's repeated update did not pause the
    // music window a second time.
    QTRY_COMPARE(pressed, (QStringList { "music:pause", "main:pause" }));
    playing(main, false);
    // A cleared or released window is not asked again.
    (void)music.handle({ "clear", QVariantMap {} });
    table.release(&musicWindow);
    playing(main, true);
    QCoreApplication::processEvents();
    // Still the two pauses from before: the main window's last start added none.
    QCOMPARE(pressed.size(), 2);
}

void TestHostChannels::childWindowArguments_data()
{
    // Each row is a call the handler must refuse with bad_args, with the exact message it has to
    // give.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("title not a string") << "setTitle" << QVariant(3) << "setTitle 需要一个字符串";
    QTest::newRow("size not a map")
        << "setSize" << QVariant(QVariantList { 1, 2 }) << "setSize 需要一个 {w,h}";
    QTest::newRow("size without h")
        << "setSize" << QVariant(QVariantMap { { "w", 1.0 } }) << "setSize 需要一个 {w,h}";
    // A number sent as text is refused, even where it could be read as one.
    QTest::newRow("size as text") << "setSize"
                                  << QVariant(QVariantMap { { "w", "1" }, { "h", 2.0 } })
                                  << "setSize 需要一个 {w,h}";
    QTest::newRow("pip not a map") << "setPip" << QVariant(true) << "setPip 需要一个 {on, w, h}";
}

// Every row sends its bad call to a new handler and then runs the good forms, which shows that a
// refused call leaves the handler usable and the window as it was.
void TestHostChannels::childWindowArguments()
{
    QFETCH(QString, method);
    QFETCH(QVariant, args);
    QFETCH(QString, error);
    test::ManualClock clock;
    host::ChildWindowRegistry registry(clock);
    QWindow window;
    auto ops = std::make_unique<FakeWindowOps>();
    // Taken before the move below, which empties ops; it stays good while the handler lives.
    FakeWindowOps* o = ops.get();
    ChildWindowHandler handler(&window, std::move(ops), registry);
    registry.add(&window, nullptr);
    auto h = [&handler](const MethodCall& c) { return handler.handle(c); };
    expectError(viaCodec(h, method, args), "bad_args", error);

    // The good forms, integers and reals alike.
    QCOMPARE(int(viaCodec(h, "setTitle", "文章").kind), int(MethodResult::Kind::Success));
    QCOMPARE(o->title, QStringLiteral("文章"));
    viaCodec(h, "setSize", QVariantMap { { "w", 800 }, { "h", 600.7 } });
    // 600.7 is cut to 600, not rounded to 601, and the top left corner stays at 100, 100.
    QCOMPARE(o->rect, QRect(100, 100, 800, 600));
    QCOMPARE(viaCodec(h, "bounds").value,
        QVariant(QVariantMap { { "x", 100 }, { "y", 100 }, { "w", 800 }, { "h", 600 } }));
    QCOMPARE(int(viaCodec(h, "maximize").kind), int(MethodResult::Kind::NotImplemented));
}

void TestHostChannels::childWindowWithoutWindow()
{
    test::ManualClock clock;
    host::ChildWindowRegistry registry(clock);
    // The fake still reports that its window exists, so the refusals below come from the null
    // window given to the handler.
    ChildWindowHandler handler(nullptr, std::make_unique<FakeWindowOps>(), registry);
    auto h = [&handler](const MethodCall& c) { return handler.handle(c); };
    for (const char* m : { "center", "bounds", "dragBegin", "dragUpdate", "dragEnd" }) {
        expectError(viaCodec(h, m), "no_hwnd", "拿不到子窗口句柄");
    }
    // These succeed with nothing to act on, so a caller need not check for a window first.
    for (const char* m : { "guardClose", "close", "show" }) {
        QCOMPARE(int(viaCodec(h, m).kind), int(MethodResult::Kind::Success));
    }
    // The size itself is well formed: without a window, setSize answers with its argument error
    // instead of no_hwnd.
    expectError(viaCodec(h, "setSize", QVariantMap { { "w", 1 }, { "h", 1 } }), "bad_args",
        "setSize 需要一个 {w,h}");
}

void TestHostChannels::centreAndPip()
{
    test::ManualClock clock;
    host::ChildWindowRegistry registry(clock);
    QWindow window;
    registry.add(&window, nullptr);
    auto ops = std::make_unique<FakeWindowOps>();
    FakeWindowOps* o = ops.get();
    ChildWindowHandler handler(&window, std::move(ops), registry);
    auto h = [&handler](const MethodCall& c) { return handler.handle(c); };

    // Not framed yet: centred with room for the title bar it will get.
    viaCodec(h, "center");
    // Across, (2560 - 400) / 2 = 1080. Down, the bare window would sit at (1400 - 300) / 2 = 550;
    // 534 is 16 higher because the room for the title bar is counted into the height.
    QCOMPARE(o->rect, QRect(1080, 534, 400, 300));

    // On twice, then off: back to the state before the first "on".
    const QRect before = o->rect;
    QCOMPARE(
        viaCodec(h, "setPip", QVariantMap { { "on", true }, { "w", 320.0 }, { "h", 180 } }).value,
        QVariant(true));
    // The bottom right corner, 24 in from both edges: x is 2216 and y is 1196.
    QCOMPARE(o->rect, QRect(2560 - 24 - 320, 1400 - 24 - 180, 320, 180));
    QVERIFY(o->pip);
    // The second "on" must not save the current place again, or "off" would return to the 320 ×
    // 180 corner window instead of the one before it.
    viaCodec(h, "setPip", QVariantMap { { "on", true }, { "w", 200 }, { "h", 100 } });
    viaCodec(h, "setPip", QVariantMap { { "on", false } });
    QCOMPARE(o->rect, before);
    QVERIFY(!o->pip);
    // Off without on changes nothing and still answers true.
    QCOMPARE(viaCodec(h, "setPip", QVariantMap { { "on", false } }).value, QVariant(true));
    QCOMPARE(o->rect, before);
    // A zero size is still a 1 × 1 window.
    QCOMPARE(
        ChildWindowHandler::pipBounds(QSize(0, 0), QRect(0, 0, 100, 100)), QRect(75, 75, 1, 1));
}

// On an 800-high screen with a panel, a window asked for taller than the work area allows is
// made to fit, frame and all, before it is first shown and once framed.
void TestHostChannels::windowFitsALowScreen()
{
    test::ManualClock clock;
    host::ChildWindowRegistry registry(clock);
    QWindow window;
    registry.add(&window, nullptr);
    auto ops = std::make_unique<FakeWindowOps>();
    FakeWindowOps* o = ops.get();
    // The panel takes the top 30 rows, so the usable part runs from y 30 to 800 and is 770 high.
    o->area = QRect(0, 30, 1280, 770);
    ChildWindowHandler handler(&window, std::move(ops), registry);
    auto h = [&handler](const MethodCall& c) { return handler.handle(c); };

    viaCodec(h, "setSize", QVariantMap { { "w", 560 }, { "h", 760 } });
    viaCodec(h, "center");
    // The height is cut to what the area leaves beside the title bar, and the top lands on the
    // area's own, y 30. Across, (1280 - 560) / 2 = 360.
    QCOMPARE(o->rect, QRect(360, 30, 560, 770 - ChildWindowHandler::kTitleBarRoom));

    // From here the real frame counts in place of the reserved room: the content may be 770 - 28 -
    // 1 = 741 high.
    o->framed = QMargins(1, 28, 1, 1);
    // The full height is asked for again, as the window was already shrunk above.
    viaCodec(h, "setSize", QVariantMap { { "w", 560 }, { "h", 760 } });
    viaCodec(h, "center");
    // The outer width is 560 + 2 = 562, hence x = (1280 - 562) / 2 = 359.
    QCOMPARE(o->bounds(), QRect(359, 30, 562, 770));
    QVERIFY(o->area.contains(o->bounds()));

    // A window that fits keeps its size.
    viaCodec(h, "setSize", QVariantMap { { "w", 520 }, { "h", 700 } });
    // With its frame it needs 700 + 29 = 729 of the 770 rows, so nothing is cut.
    QCOMPARE(o->rect.size(), QSize(520, 700));
}

void TestHostChannels::pipKeepsClearOfTheMainWindow_data()
{
    QTest::addColumn<QRect>("keepClear");
    QTest::addColumn<QRect>("expected");
    const QSize pip(320, 180);
    // The first choice, at 2216, 1196. The rows below show the order when it is covered: top right
    // comes before bottom left, and bottom left before top left.
    const QRect bottomRight(QPoint(2560 - 24 - 320, 1400 - 24 - 180), pip);
    QTest::newRow("no main window") << QRect() << bottomRight;
    QTest::newRow("main window at the top left") << QRect(0, 0, 1280, 800) << bottomRight;
    // The bottom left corner is free here as well, so this row fixes that the top right is tried
    // before it.
    QTest::newRow("main window at the bottom right")
        << QRect(1200, 500, 1360, 900) << QRect(QPoint(2560 - 24 - 320, 24), pip);
    QTest::newRow("main window on the right half")
        << QRect(1280, 0, 1280, 1400) << QRect(QPoint(24, 1400 - 24 - 180), pip);
    // The main window leaves a strip 400 wide down the whole left side. The small window ends at
    // 24 + 320 = 344, so both left corners are free and the bottom one is taken.
    QTest::newRow("main window all but the top left")
        << QRect(400, 0, 2160, 1400) << QRect(QPoint(24, 1400 - 24 - 180), pip);
    QTest::newRow("main window across the bottom")
        << QRect(0, 700, 2560, 700) << QRect(QPoint(2560 - 24 - 320, 24), pip);
    // No corner is clear, so it overlaps at the right edge, halfway down: (1400 - 180) / 2 = 610.
    QTest::newRow("main window filling the screen")
        << QRect(0, 0, 2560, 1400) << QRect(QPoint(2560 - 24 - 320, (1400 - 180) / 2), pip);
}

void TestHostChannels::pipKeepsClearOfTheMainWindow()
{
    QFETCH(QRect, keepClear);
    QFETCH(QRect, expected);
    QCOMPARE(ChildWindowHandler::pipBounds(QSize(320, 180), QRect(0, 0, 2560, 1400), keepClear),
        expected);
}

void TestHostChannels::dragStaysInTheWorkArea()
{
    test::ManualClock clock;
    host::ChildWindowRegistry registry(clock);
    QWindow window;
    registry.add(&window, nullptr);
    auto ops = std::make_unique<FakeWindowOps>();
    FakeWindowOps* o = ops.get();
    ChildWindowHandler handler(&window, std::move(ops), registry);
    auto h = [&handler](const MethodCall& c) { return handler.handle(c); };

    QCOMPARE(viaCodec(h, "dragUpdate").value, QVariant(false)); // no drag yet
    // The drag starts with the cursor 400, 400 away from the window's corner, and updates keep
    // that distance.
    o->cursor = QPoint(500, 500);
    QCOMPARE(viaCodec(h, "dragBegin").value, QVariant(true));
    o->cursor = QPoint(530, 480);
    QCOMPARE(viaCodec(h, "dragUpdate").value, QVariant(true));
    // The cursor went 30 right and 20 up, and so did the window, from 100, 100 to 130, 80.
    QCOMPARE(o->rect, QRect(130, 80, 400, 300));
    o->cursor = QPoint(-5000, 500); // far to the left: the left edge stops at the work area's
    viaCodec(h, "dragUpdate");
    // Unclamped, x would be 100 - 5500 = -5400. y is back at 100 because the cursor is back at
    // 500: the place follows from the start of the drag, not from the last update.
    QCOMPARE(o->rect, QRect(0, 100, 400, 300));
    QCOMPARE(viaCodec(h, "dragEnd").value, QVariant(true));
    QCOMPARE(viaCodec(h, "dragUpdate").value, QVariant(false));
    o->cursor.reset();
    QCOMPARE(viaCodec(h, "dragBegin").value, QVariant(false)); // no cursor: no drag

    // Larger than the area: pinned to its left and top.
    QCOMPARE(ChildWindowHandler::clamped(QRect(50, 50, 3000, 2000), QRect(0, 0, 2560, 1400)),
        QRect(0, 0, 3000, 2000));
}

// The moc include after this is needed because the class with Q_OBJECT is declared in a .cpp file.
VT_TEST_WIDGETS_MAIN(TestHostChannels)
#include "test_host_channels.moc"
