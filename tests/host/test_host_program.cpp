#include "await.h"
#include "fakes.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "test_main.h"

#include "channels/child_window_registry.h"
#include "core/channel/channel_errors.h"
#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/platform/app_version_source.h"
#include "core/platform/desktop_window_native.h"
#include "core/platform/multi_window.h"
#include "host_program.h"
#include "main_window.h"
#include "platform/window_ops.h"
#include "waits.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace vt;

// The host as the program builds it (real messengers, channels, windows and window operations),
// with the tray and media controls faked and the app's own clients on the engine's end.
class TestHostProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void mainEngineHasItsChannelsOnly();
    void closeHidesToTheTrayOnce();
    void withoutTrayCloseQuits();
    void trayWaitsForTheFirstFrame_data();
    void trayWaitsForTheFirstFrame();
    void unguardedChildCloseDestroysIt();
    void guardedChildIsAskedOnce();
    void guardedChildTimesOut();
    void closeTimerGoesWithTheWindow();
    void childWindowsThroughTheMultiWindowChannel();

private:
    struct Setup {
        test::ManualClock clock;
        test::FakeTray* tray = nullptr;
        Messenger* engineMessenger = nullptr;
        // Every child engine the host started: its window, launch arguments and messenger.
        struct Started {
            QPointer<QQuickWindow> window;
            QStringList args;
            QPointer<Messenger> messenger;
        };
        QList<Started> children;
        // The main engine's start and what runs before the window shows, in their order.
        QStringList order;
        std::unique_ptr<host::HostProgram> host;

        explicit Setup(bool trayAvailable = true)
        {
            host::HostParts parts;
            parts.makeTray = [this, trayAvailable] {
                auto t = std::make_unique<test::FakeTray>(trayAvailable);
                tray = t.get();
                return t;
            };
            parts.makeMediaControls
                = [](QWindow*, int) { return std::make_unique<test::FakeMediaControls>(); };
            parts.makeWindowOps = &platform::createWindowOps;
            parts.clock = &clock;
            parts.startEngine = [this](QQuickWindow* w, const QStringList& args, Messenger* m) {
                if (args.isEmpty()) {
                    order << QStringLiteral("engine");
                    engineMessenger = m;
                } else {
                    children.append({ w, args, m });
                }
            };
            parts.beforeShow = [this] {
                order << (host->mainWindow()->isVisible() ? QStringLiteral("before show (shown)")
                                                          : QStringLiteral("before show"));
            };
            parts.versionText = QStringLiteral("1.0.1+261016");
            parts.buildNumber = 261016;
            host = std::make_unique<host::HostProgram>(std::move(parts));
            host->start({}, QRect(40, 40, 1000, 700));
        }
    };
    // A child window with its own engine messenger, attached as the multi-window part will.
    struct Child {
        QPointer<QQuickWindow> window = new QQuickWindow;
        Messenger* messenger = new Messenger(window);
        DesktopWindowNative app { messenger->app() };
        Child() { window->show(); } // a window that was never shown gets no close event
    };
    static void clickClose(QWindow* w)
    {
        QMetaObject::invokeMethod(w, "close", Qt::DirectConnection);
    }
};

void TestHostProgram::init()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void TestHostProgram::mainEngineHasItsChannelsOnly()
{
    Setup s;
    QVERIFY(s.engineMessenger);
    QVERIFY(s.host->mainWindow()->isVisible());
    // What the window waits for runs once its engine has started.
    QCOMPARE(s.order, (QStringList { "engine", "before show" }));
    QCOMPARE(s.host->mainWindow()->geometry(), QRect(40, 40, 1000, 700));
    PlatformAppVersionSource version(s.engineMessenger->app());
    QCOMPARE(test::await(version.read()), (AppVersionInfo { "1.0.1", 261016 }));
    // No child-window channel in the main engine.
    test::LogCapture log;
    DesktopWindowNative window(s.engineMessenger->app());
    test::await(window.setTitle("x"));
    QCOMPARE(log.count("[窗口] native 动作失败（忽略）："), 1);
    // The media session answers there.
    MethodChannel media(QStringLiteral("vantorellim/media_session"), s.engineMessenger->app());
    QCOMPARE(test::await(media.invokeMethod("update", QVariantMap { { "title", "t" } })),
        QVariant(true));
}

void TestHostProgram::closeHidesToTheTrayOnce()
{
    Setup s;
    MainWindow* main = s.host->mainWindow();
    QSignalSpy finished(s.host.get(), &host::HostProgram::finished);
    MethodChannel tray(QStringLiteral("vantorellim/tray"), s.engineMessenger->app());
    test::await(tray.invokeMethod("configure",
        QVariantMap { { "open", "Open" }, { "exit", "Quit" }, { "balloon", "Still here" } }));

    clickClose(main);
    QVERIFY(!main->isVisible());
    QCOMPARE(s.tray->balloons.size(), 1);
    QCOMPARE(s.tray->balloons[0], (QPair<QString, QString> { "Vantorell", "Still here" }));
    s.host->restore();
    QVERIFY(main->isVisible());
    clickClose(main);
    QVERIFY(!main->isVisible());
    QCOMPARE(s.tray->balloons.size(), 1); // once per process
    QCOMPARE(finished.size(), 0);

    // The tray's open brings it back; its exit ends the program.
    Q_EMIT s.tray->openRequested();
    QVERIFY(main->isVisible());
    Q_EMIT s.tray->exitRequested();
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(main->isClosedForReal());
}

void TestHostProgram::withoutTrayCloseQuits()
{
    Setup s(false);
    QSignalSpy finished(s.host.get(), &host::HostProgram::finished);
    clickClose(s.host->mainWindow());
    QTRY_COMPARE(finished.size(), 1);
}

void TestHostProgram::trayWaitsForTheFirstFrame_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("first frame") << "frame";
    QTest::newRow("no frame within the limit") << "limit";
    // A close that comes first still sends the window to the tray, not out of the program.
    QTest::newRow("closed before any frame") << "close";
}

void TestHostProgram::trayWaitsForTheFirstFrame()
{
    QFETCH(QString, then);
    Setup s;
    MainWindow* main = s.host->mainWindow();
    QSignalSpy finished(s.host.get(), &host::HostProgram::finished);
    QVERIFY(!s.tray->isAdded());
    if (then == "frame") {
        Q_EMIT main->frameSwapped();
        QTRY_VERIFY(s.tray->isAdded());
    } else if (then == "limit") {
        main->hide(); // never drawn
        s.clock.advance(host::HostProgram::kTrayLimitMs - 1);
        QVERIFY(!s.tray->isAdded());
        s.clock.advance(1);
        QVERIFY(s.tray->isAdded());
    } else {
        clickClose(main);
        QVERIFY(s.tray->isAdded());
        QVERIFY(!main->isVisible());
    }
    // Asked once: later frames, the limit and closes change nothing.
    Q_EMIT main->frameSwapped();
    s.clock.advance(host::HostProgram::kTrayLimitMs);
    QCoreApplication::processEvents();
    QVERIFY(s.tray->isAdded());
    QCOMPARE(s.tray->adds, 1);
    QCOMPARE(finished.size(), 0);
}

void TestHostProgram::unguardedChildCloseDestroysIt()
{
    Setup s;
    QSignalSpy finished(s.host.get(), &host::HostProgram::finished);
    Child c;
    s.host->attachChildWindow(c.window, c.messenger);
    c.window->show();
    test::await(c.app.setTitle("文章"));
    QCOMPARE(c.window->title(), QStringLiteral("文章"));
    // A child engine has no app-info channel: the version falls back.
    PlatformAppVersionSource version(c.messenger->app());
    QCOMPARE(test::await(version.read()), AppVersionInfo::fallback());
    clickClose(c.window);
    QVERIFY(c.window); // not inside its own close handling
    QTRY_VERIFY(!c.window);
    // A child window going never ends the program.
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 0);
    QVERIFY(s.host->mainWindow()->isVisible());
}

void TestHostProgram::guardedChildIsAskedOnce()
{
    Setup s;
    Child c;
    s.host->attachChildWindow(c.window, c.messenger);
    int asked = 0;
    c.app.onCloseRequested([&asked] { ++asked; });
    QTRY_VERIFY(s.host->childWindows().isGuarded(c.window));
    for (int i = 0; i < 3; ++i) {
        clickClose(c.window);
    }
    QTRY_COMPARE(asked, 1);
    vt::test::negativeCheckPause(20); // proves the guard asks once, not once per click
    QCOMPARE(asked, 1);
    QVERIFY(c.window);
    s.clock.advance(2000);
    test::await(c.app.close());
    QTRY_VERIFY(!c.window);
    QTRY_COMPARE(s.clock.activeTimers(), 0); // the tray's limit goes with the first frame
}

void TestHostProgram::guardedChildTimesOut()
{
    Setup s;
    Child c;
    s.host->attachChildWindow(c.window, c.messenger);
    c.app.onCloseRequested([] {}); // never calls close()
    QTRY_VERIFY(s.host->childWindows().isGuarded(c.window));
    clickClose(c.window);
    QTRY_VERIFY(s.host->childWindows().isPending(c.window));
    s.clock.advance(4999);
    QCoreApplication::processEvents();
    QVERIFY(c.window);
    s.clock.advance(1);
    QTRY_VERIFY(!c.window);
}

void TestHostProgram::closeTimerGoesWithTheWindow()
{
    Setup s;
    Child c;
    s.host->attachChildWindow(c.window, c.messenger);
    c.app.onCloseRequested([] {});
    QTRY_VERIFY(s.host->childWindows().isGuarded(c.window));
    // The tray's time limit runs on this clock too, until the main window's first frame.
    QTRY_COMPARE(s.clock.activeTimers(), 0);
    clickClose(c.window);
    QTRY_VERIFY(s.host->childWindows().isPending(c.window));
    QCOMPARE(s.clock.activeTimers(), 1);
    delete c.window.data(); // gone by other means
    QCOMPARE(s.clock.activeTimers(), 0);
    // A new window starts unguarded.
    Child next;
    s.host->attachChildWindow(next.window, next.messenger);
    QVERIFY(!s.host->childWindows().isGuarded(next.window));
    delete next.window.data();
}

// The multi-window component as the main engine's client sees it: hidden child windows with an
// engine each, listed with their arguments, shown on request, and calls carried to a named
// channel of one child's engine.
void TestHostProgram::childWindowsThroughTheMultiWindowChannel()
{
    Setup s;
    MultiWindow windows(s.engineMessenger->app());
    const QString arg = QStringLiteral("vantorell://web?url=https%3A%2F%2Fexample.org");
    const qint64 id = test::await(windows.create(arg));
    QCOMPARE(id, 1);
    QCOMPARE(s.children.size(), 1);
    const auto& child = s.children.constFirst();
    QCOMPARE(child.args, QStringList { arg });
    QVERIFY(!child.window->isVisible()); // it shows itself once set up
    // The child engine has its own window channel and may open windows too.
    DesktopWindowNative native(child.messenger->app());
    test::await(native.setTitle(QStringLiteral("Child")));
    QCOMPARE(child.window->title(), QStringLiteral("Child"));
    MultiWindow fromChild(child.messenger->app());
    QCOMPARE(test::await(fromChild.windows()).size(), 1);

    const QList<MultiWindow::Window> live = test::await(windows.windows());
    QCOMPARE(live.size(), 1);
    QCOMPARE(live.at(0).id, id);
    QCOMPARE(live.at(0).launchArg, arg);
    QVERIFY(test::await(windows.show(id)));
    QVERIFY(child.window->isVisible());
    QVERIFY(!test::await(windows.show(42)));

    const auto codeOf = [&windows](qint64 target, const QString& channel) {
        try {
            test::await(windows.invokeMethod(target, channel, QStringLiteral("ping")));
        } catch (const PlatformException& e) {
            return e.code();
        }
        return QStringLiteral("answered");
    };
    const QString channel = QStringLiteral("vantorell/window/web");
    QCOMPARE(codeOf(id, channel), QStringLiteral("NO_HANDLER"));
    MethodChannel answering(channel, child.messenger->app());
    answering.setSyncMethodCallHandler([](const MethodCall& call) {
        if (call.method != u"ping") {
            return MethodResult::error(QStringLiteral("unimplemented"), call.method);
        }
        return MethodResult::success(
            QVariantMap { { QStringLiteral("kind"), QStringLiteral("web") } });
    });
    QCOMPARE(test::await(windows.invokeMethod(id, channel, QStringLiteral("ping"))),
        QVariant(QVariantMap { { QStringLiteral("kind"), QStringLiteral("web") } }));
    // The child's own error reply comes back as it was sent.
    try {
        test::await(windows.invokeMethod(id, channel, QStringLiteral("other")));
        QFAIL("an error reply must throw");
    } catch (const PlatformException& e) {
        QCOMPARE(e.code(), QStringLiteral("unimplemented"));
    }
    QCOMPARE(codeOf(7, channel), QStringLiteral("CHANNEL_NOT_FOUND"));

    // A window that went is no longer listed or reached; ids are never reused.
    delete child.window.data();
    QVERIFY(test::await(windows.windows()).isEmpty());
    QCOMPARE(codeOf(id, channel), QStringLiteral("CHANNEL_NOT_FOUND"));
    QCOMPARE(test::await(windows.create(arg)), 2);
    try {
        test::await(windows.create(QString()));
        QFAIL("a window needs its launch argument");
    } catch (const PlatformException& e) {
        QCOMPARE(e.code(), QStringLiteral("bad_args"));
    }
    QCOMPARE(s.children.size(), 2);
    delete s.children.at(1).window.data();
}

VT_TEST_WIDGETS_MAIN(TestHostProgram)
#include "test_host_program.moc"
