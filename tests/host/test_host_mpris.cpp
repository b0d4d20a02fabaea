/*
 * Runs the host program with real media controls and window operations and checks them from
 * outside, as a desktop would. Two child windows each send a track through their own messenger;
 * playerctl then reads the players over the session bus and presses their buttons, and the presses
 * come back to the callbacks bound in each window. Only the tray is a fake. The bus must be there
 * before any test runs, which initTestCase checks.
 */
#include "await.h"
#include "fakes.h"
#include "manual_clock.h"
#include "test_main.h"

#include "core/channel/messenger.h"
#include "core/platform/system_media_session.h"
#include "host_program.h"
#include "platform/media_controls.h"
#include "platform/theme.h"
#include "platform/window_ops.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

using namespace vt;

// Each window's media session on a private session bus, read and pressed with playerctl.
class TestHostMpris : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void eachWindowIsItsOwnPlayer();
    void noPortalNoThemePreference();

private:
    static QString run(const QStringList& args);
};

void TestHostMpris::initTestCase()
{
    // A missing tool fails the run instead of skipping it, so the tests cannot silently stop
    // covering the bus.
    if (QStandardPaths::findExecutable("playerctl").isEmpty()) {
        QFAIL("playerctl is missing (scripts/deps installs it)");
    }
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

// playerctl asks us over the bus, so the event loop keeps running while it works.
QString TestHostMpris::run(const QStringList& args)
{
    // Failures show up as text that matches no expected value: a marker if the program does not
    // start, or whatever was printed by the end of the 10 seconds. Trimming drops the final
    // newline so results compare directly.
    QProcess p;
    p.start("playerctl", args);
    if (!p.waitForStarted(5000)) {
        return QStringLiteral("<not started>");
    }
    (void)QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void TestHostMpris::eachWindowIsItsOwnPlayer()
{
    // Declared before the host, which is given its address, so that it is destroyed after it.
    test::ManualClock clock;
    host::HostParts parts;
    parts.makeTray = [] { return std::make_unique<test::FakeTray>(); };
    parts.makeMediaControls = &platform::createMediaControls;
    parts.makeWindowOps = &platform::createWindowOps;
    parts.clock = &clock;
    host::HostProgram host(std::move(parts));
    host.start({}, QRect(0, 0, 900, 600));

    // The order of the members matters: the messenger is made with the window, and the media
    // session with the messenger.
    struct Child {
        QPointer<QQuickWindow> window = new QQuickWindow;
        Messenger* messenger = new Messenger(window);
        SystemMediaSession media { messenger->app() };
        QStringList pressed;
    };
    Child a;
    Child b;
    // The order of attaching decides the player names below: a becomes _w1 and b becomes _w2.
    host.attachChildWindow(a.window, a.messenger);
    host.attachChildWindow(b.window, b.messenger);
    for (Child* c : { &a, &b }) {
        c->media.bind({ [c] { c->pressed << "next"; }, [c] { c->pressed << "pause"; },
            [c] { c->pressed << "play"; }, [c] { c->pressed << "previous"; } });
    }
    test::await(a.media.update(
        { "晴天", "周杰伦", "叶惠美", "https://example.com/c.jpg", true, 12.25, 269.5 }));
    test::await(b.media.update({ "Other", "B", "C", "", false, 0, 0 }));

    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString playerA = "vantorell.instance" + pid + "_w1";
    const QString playerB = "vantorell.instance" + pid + "_w2";
    const QStringList players = run({ "-l" }).split('\n');
    QVERIFY2(players.contains(playerA) && players.contains(playerB), qPrintable(players.join(',')));

    QCOMPARE(run({ "-p", playerA, "metadata", "--format",
                 "{{title}}|{{artist}}|{{album}}|{{mpris:artUrl}}" }),
        QStringLiteral("晴天|周杰伦|叶惠美|https://example.com/c.jpg"));
    QCOMPARE(run({ "-p", playerA, "status" }), QStringLiteral("Playing"));
    QCOMPARE(run({ "-p", playerB, "status" }), QStringLiteral("Paused"));
    // MPRIS gives lengths in microseconds, so 269.5 seconds become 269500000.
    QCOMPARE(run({ "-p", playerA, "metadata", "mpris:length" }), QStringLiteral("269500000"));

    // A button reaches that window's engine, not the other's.
    run({ "-p", playerA, "next" });
    QTRY_COMPARE(a.pressed, QStringList { "next" });
    // Stop arrives as pause, as the callbacks have no stop of their own.
    run({ "-p", playerB, "stop" });
    QTRY_COMPARE(b.pressed, QStringList { "pause" });
    QCOMPARE(a.pressed, QStringList { "next" });

    // The bus name goes with the window; the other stays.
    const QString busA = "org.mpris.MediaPlayer2." + playerA;
    const QString busB = "org.mpris.MediaPlayer2." + playerB;
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    QVERIFY(bus->isServiceRegistered(busA));
    delete a.window.data();
    // Polled, since the name may be given up only after the event loop has run.
    QTRY_VERIFY(!bus->isServiceRegistered(busA).value());
    QVERIFY(bus->isServiceRegistered(busB).value());
    QVERIFY(!run({ "-l" }).split('\n').contains(playerA));
}

void TestHostMpris::noPortalNoThemePreference()
{
    // This private bus has no desktop portal: the look is left as it is.
    QCOMPARE(platform::prefersLightTheme(), std::optional<bool>());
}

VT_TEST_WIDGETS_MAIN(TestHostMpris)
#include "test_host_mpris.moc"
