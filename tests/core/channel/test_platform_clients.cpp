/*
 * Exercises the app-side clients for media session, version, window and tray against a simulated
 * host on the other end of a messenger. The host records each call and returns an answer the test
 * can swap, so both the arguments sent and the reaction to odd answers can be checked. Most
 * clients turn a missing or refusing host into a log line or a default value, and the tests count
 * those log lines. Calls also run the other way, with the test acting as host for media buttons
 * and close requests.
 */
#include "await.h"
#include "composition/services/services.h"
#include "log_capture.h"
#include "test_env.h"
#include "test_main.h"

#include "core/channel/channel_errors.h"
#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/i18n/app_i18n.h"
#include "core/platform/app_version_source.h"
#include "core/platform/desktop_window_native.h"
#include "core/platform/system_media_session.h"
#include "core/platform/tray_native.h"
#include "core/util/service_container.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace vt;

// The app's side of the host channels, against a host end that records what arrives.
class TestPlatformClients : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mediaSessionSendsTheTrackAndSurvivesTheHost();
    void mediaButtonsReachTheirCallbacks();
    void versionIsReadLeniently_data();
    void versionIsReadLeniently();
    void versionFallsBackWithoutHost();
    void windowOperationsNeverFail();
    void closeRequestedNeedsAHandler();
    void trayTextsAreSentOncePerLanguage();

private:
    // Records each call before answering it. The answer function is looked up on every call, so a
    // test may replace it midway. The messenger is declared first because the channel is built on
    // its host end and must be destroyed before it. The handler captures this, so a Host has to
    // stay where it was constructed.
    struct Host {
        Messenger messenger;
        QList<MethodCall> calls;
        std::function<MethodResult(const MethodCall&)> answer
            = [](const MethodCall&) { return MethodResult::success(true); };
        std::unique_ptr<MethodChannel> channel;
        explicit Host(const QString& name)
            : channel(std::make_unique<MethodChannel>(name, messenger.host()))
        {
            channel->setSyncMethodCallHandler([this](const MethodCall& c) {
                calls.append(c);
                return answer(c);
            });
        }
    };
};

// Covers three hosts in turn: one that accepts, one that answers false and one that is gone. Each
// await must return normally, because trouble with the system's media display may not disturb
// playback.
void TestPlatformClients::mediaSessionSendsTheTrackAndSurvivesTheHost()
{
    Host host(SystemMediaSession::kChannel);
    SystemMediaSession session(host.messenger.app());
    test::LogCapture log;
    test::await(session.update({ "标题", "歌手", "专辑", "https://x/c.png", true, 12.25, 215.5 }));
    QCOMPARE(host.calls.size(), 1);
    QCOMPARE(host.calls[0].method, QStringLiteral("update"));
    const QVariantMap args = host.calls[0].arguments.toMap();
    QCOMPARE(args.value("title"), QVariant(QStringLiteral("标题")));
    QCOMPARE(args.value("playing"), QVariant(true));
    QCOMPARE(args.value("duration"), QVariant(215.5));
    // One entry for each of the seven track fields passed to update().
    QCOMPARE(args.size(), 7);

    host.answer = [](const MethodCall&) { return MethodResult::success(false); };
    test::await(session.update({}));
    QCOMPARE(log.count(QStringLiteral("[Tunora] 系统那边没给媒体会话")), 1);

    // From here on nobody answers. The failed update and the failed clear write the same log line,
    // hence the count of two.
    host.channel->clearMethodCallHandler();
    test::await(session.update({}));
    test::await(session.clear());
    QCOMPARE(log.count(QStringLiteral("[Tunora] 系统媒体会话没更新上（不影响播放）：")), 2);
}

void TestPlatformClients::mediaButtonsReachTheirCallbacks()
{
    Messenger messenger;
    SystemMediaSession session(messenger.app());
    QStringList pressed;
    // Builds one callback per button. The name is captured by value because it is a parameter of
    // the outer lambda, which has returned by the time a button is pressed.
    auto record = [&pressed](const char* name) { return [&pressed, name] { pressed << name; }; };
    // The callbacks are matched by position: next, pause, play, previous.
    session.bind({ record("next"), record("pause"), record("play"), record("previous") });
    MethodChannel host(SystemMediaSession::kChannel, messenger.host());
    test::LogCapture log;
    // "stop" has no callback. Its call is still answered without an error, and it adds nothing to
    // the list.
    for (const char* b : { "next", "play", "pause", "previous", "stop" }) {
        test::await(host.invokeMethod(
            "media_button", QVariantMap { { "button", QString::fromLatin1(b) } }));
    }
    // A list instead of a map, and then an unknown method, must not trigger "next" a second time.
    // The list compared below therefore holds just the four known presses, in the order they were
    // sent.
    test::await(host.invokeMethod("media_button", QVariantList { "next" }));
    test::await(host.invokeMethod("something_else", QVariantMap { { "button", "next" } }));
    QCOMPARE(pressed, (QStringList { "next", "play", "pause", "previous" }));
    // The non-map argument is logged with an empty button.
    QVERIFY(log.lines().contains(QStringLiteral("[Tunora] 系统那颗键：")));
}

// The code may come as a number or as numeric text. An unreadable code becomes 0 while the name is
// kept, but a missing name discards the whole answer: code 5 turns into 1.0.1 with code 0, the
// same result as for an answer that is no map.
void TestPlatformClients::versionIsReadLeniently_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("code");
    QTest::newRow("number") << QVariant(QVariantMap { { "name", "1.0.1" }, { "code", 261016 } })
                            << "1.0.1" << qint64(261016);
    QTest::newRow("text") << QVariant(QVariantMap { { "name", "1.0.1" }, { "code", "261016" } })
                          << "1.0.1" << qint64(261016);
    QTest::newRow("code not a number")
        << QVariant(QVariantMap { { "name", "2.0" }, { "code", "x1" } }) << "2.0" << qint64(0);
    QTest::newRow("no name") << QVariant(QVariantMap { { "code", 5 } }) << "1.0.1" << qint64(0);
    QTest::newRow("not a map") << QVariant(QStringLiteral("1.0.1")) << "1.0.1" << qint64(0);
}

void TestPlatformClients::versionIsReadLeniently()
{
    QFETCH(QVariant, answer);
    QFETCH(QString, name);
    QFETCH(qint64, code);
    Host host(QStringLiteral("vantorellim/app_info"));
    host.answer = [answer](const MethodCall&) { return MethodResult::success(answer); };
    PlatformAppVersionSource source(host.messenger.app());
    QCOMPARE(test::await(source.read()), (AppVersionInfo { name, code }));
}

// Goes through the service container, as the registered provider is what holds on to the result.
// The messenger is declared before the container and so outlives it.
void TestPlatformClients::versionFallsBackWithoutHost()
{
    Messenger messenger;
    ServiceContainer container;
    vt::registerServices(container);
    container.provide<MessengerEnd>(messenger.app());
    test::LogCapture log;
    const AppVersionInfo info = test::await(container.get<AppVersionInfoProvider>().get());
    QCOMPARE(info, AppVersionInfo::fallback());
    QCOMPARE(info.toString(), QStringLiteral("AppVersionInfo(1.0.1+0)"));
    QCOMPARE(log.count(QStringLiteral("[版本] 读不到本机版本，用常量兜底：")), 1);
    // Read once per container.
    test::await(container.get<AppVersionInfoProvider>().get());
    // Still one line after the second get(), so the fallback is remembered and the host is not
    // asked again.
    QCOMPARE(log.count(QStringLiteral("[版本]")), 1);
}

// First a window with no host handler, then a child window whose host gives different answers.
// setPip() reports true only for an answer of true; an empty answer and an error both give false.
void TestPlatformClients::windowOperationsNeverFail()
{
    Messenger messenger;
    DesktopWindowNative window(messenger.app());
    test::LogCapture log;
    // The main window has no child-window channel: one log line, no failure.
    test::await(window.setTitle(QStringLiteral("标题")));
    QCOMPARE(log.count(QStringLiteral("[窗口] native 动作失败（忽略）：")), 1);

    Host host(DesktopWindowNative::kChannel);
    DesktopWindowNative child(host.messenger.app());
    host.answer = [](const MethodCall&) { return MethodResult::success(); };
    QCOMPARE(test::await(child.setPip(true, 320, 180)), false); // no answer value
    host.answer = [](const MethodCall&) { return MethodResult::success(true); };
    QCOMPARE(test::await(child.setPip(true, 320, 180)), true);
    host.answer = [](const MethodCall&) { return MethodResult::error("bad_args", "x"); };
    QCOMPARE(test::await(child.setPip(true, 320, 180)), false);
    // Only the refused call is logged. The answer without a value counts as false silently.
    QCOMPARE(log.count(QStringLiteral("[窗口] 画中画没做成（保持原样）：")), 1);
    // The host is still refusing at this point, yet the await returns normally and the call has
    // been recorded.
    test::await(child.setSize(800, 600));
    QCOMPARE(host.calls.last().arguments, QVariant(QVariantMap { { "w", 800.0 }, { "h", 600.0 } }));
}

void TestPlatformClients::closeRequestedNeedsAHandler()
{
    Host host(DesktopWindowNative::kChannel);
    DesktopWindowNative child(host.messenger.app());
    // A second channel on the same name and host end, used only for sending. It sets no handler,
    // so calls from the child still reach the recorder in Host.
    MethodChannel ask(DesktopWindowNative::kChannel, host.messenger.host());
    // Before a handler the host is told to destroy the window itself.
    QVERIFY_THROWS_EXCEPTION(
        MissingPluginException, test::await(ask.invokeMethod("close_requested")));

    int closes = 0;
    child.onCloseRequested([&closes] { ++closes; });
    // Registering the callback makes the child send guardClose by itself. Nothing here awaits that
    // message, so the test polls until it arrives.
    QTRY_COMPARE(host.calls.size(), 1);
    QCOMPARE(host.calls[0].method, QStringLiteral("guardClose"));
    QCOMPARE(
        test::await(ask.invokeMethod("close_requested")), QVariant(QVariantMap { { "ok", true } }));
    // Polled because the callback need not have run by the time the reply is received.
    QTRY_COMPARE(closes, 1);
    try {
        // Once a handler exists, an unknown method is refused with a PlatformException that names
        // it, and no longer with MissingPluginException.
        test::await(ask.invokeMethod("resize"));
        QFAIL("no error");
    } catch (const PlatformException& e) {
        QCOMPARE(e.message(), QStringLiteral("窗口不认识这个调用：resize"));
    }
}

// The first two configure() calls use the same language, so only one reaches the host. After
// follow(), switching to zh-Hans and back to en brings the total to 1 + 2 = 3.
void TestPlatformClients::trayTextsAreSentOncePerLanguage()
{
    test::isolateStorage();
    const QString dir = test::freshDir(QStringLiteral("i18n"));
    // Writes one small table per language. Each file is closed at the end of its loop pass, before
    // AppI18n is given the folder.
    for (const auto& [code, open] :
        { std::pair { "en", "Open Vantorell" }, std::pair { "zh-Hans", "打开 Vantorell" } }) {
        QFile f(dir + "/" + code + ".json");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"({"tray.open": "%1", "tray.exit": "x", "tray.balloon": "b"})")
                    .arg(QString::fromUtf8(open))
                    .toUtf8());
    }
    AppI18n i18n(dir);
    Host host(TrayNative::kChannel);
    TrayNative tray(host.messenger.app());
    i18n.loadNow(QStringLiteral("en"));
    test::await(tray.configure(i18n));
    test::await(tray.configure(i18n));
    QCOMPARE(host.calls.size(), 1);
    QCOMPARE(host.calls[0].arguments.toMap().value("open"), QVariant("Open Vantorell"));
    // Following the table: a switch and back sends twice more.
    tray.follow(i18n);
    i18n.loadNow(QStringLiteral("zh-Hans"));
    i18n.loadNow(QStringLiteral("en"));
    // Changes picked up through follow() are not awaited, so the test polls for them. The second
    // recorded call then carries the Chinese text, which also confirms the order of sending.
    QTRY_COMPARE(host.calls.size(), 3);
    QCOMPARE(host.calls[1].arguments.toMap().value("open"), QVariant("打开 Vantorell"));
}

VT_TEST_GUILESS_MAIN(TestPlatformClients)
#include "test_platform_clients.moc"
