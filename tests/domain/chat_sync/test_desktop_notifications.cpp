// The desktop presenter beside a notification service on a real session bus (run under
// scripts/with-session-bus; skipped without a bus): as on the Windows build, it shows,
// cancels and clears nothing there.
#include "await.h"
#include "core/platform/local_message_notification_presenter.h"
#include "fake_notification_server.h"
#include "test_main.h"
#include "waits.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

using namespace vt;

class TestDesktopNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            QSKIP("no session bus (run under scripts/with-session-bus)");
        }
        if (bus.interface()->isServiceRegistered(u"org.freedesktop.Notifications"_qs)) {
            QSKIP("a real notification daemon owns the name on this bus");
        }
        QVERIFY(m_server.registerOn(bus));
    }

    void showsCancelsAndClearsNothing()
    {
        LocalMessageNotificationPresenter presenter;
        QSignalSpy opened(&presenter, &MessageNotificationPresenter::activated);
        vt::test::await(presenter.showMessageNotification(
            { QStringLiteral("10002"), QStringLiteral("博哥"), QStringLiteral("晚上见") }));
        vt::test::await(presenter.showIncomingCall(
            { QStringLiteral("博哥"), QStringLiteral("语音通话"), QStringLiteral("{}") }));
        vt::test::await(presenter.showGroupCallRing(
            { QStringLiteral("产品小组"), QStringLiteral("群通话"), QStringLiteral("{}") }));
        vt::test::await(presenter.cancelIncomingCall());
        vt::test::await(presenter.cancelGroupCallRing());
        vt::test::await(presenter.clearConversation(QStringLiteral("10002")));
        vt::test::await(presenter.clearAll());
        vt::test::negativeCheckPause(200); // a call on the bus would have arrived by now
        QVERIFY(m_server.shown.isEmpty());
        QVERIFY(m_server.closed.isEmpty());
        QCOMPARE(opened.count(), 0);
        // Nothing launches the application from a notification; permission is granted.
        QVERIFY(!vt::test::await(presenter.initialize()));
        QVERIFY(!vt::test::await(presenter.takeLaunchIncomingCall()));
        QVERIFY(!vt::test::await(presenter.takeLaunchGroupCall()));
        QVERIFY(vt::test::await(presenter.notificationsEnabled()));
        QVERIFY(vt::test::await(presenter.requestPermission()));
    }

private:
    FakeNotificationServer m_server;
};

VT_TEST_GUILESS_MAIN(TestDesktopNotifications)
#include "test_desktop_notifications.moc"
