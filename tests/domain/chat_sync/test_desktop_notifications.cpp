// The desktop presenter against a notification service on a real session bus (run under
// scripts/with-session-bus; skipped without a bus).
#include "await.h"
#include "core/platform/local_message_notification_presenter.h"
#include "fake_notification_server.h"
#include "test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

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
        if (bus.interface()->isServiceRegistered(
                QString::fromLatin1(LocalMessageNotificationPresenter::kService))) {
            QSKIP("a real notification daemon owns the name on this bus");
        }
        QVERIFY(m_server.registerOn(bus));
    }

    void showsReplacesClearsAndOpens()
    {
        LocalMessageNotificationPresenter presenter;
        QSignalSpy opened(&presenter, &MessageNotificationPresenter::activated);
        vt::test::await(presenter.showMessageNotification(
            { QStringLiteral("10002"), QStringLiteral("博哥"), QStringLiteral("<b>晚上见</b>") }));
        QTRY_COMPARE(m_server.shown.size(), 1);
        QCOMPARE(m_server.shown[0].summary, QStringLiteral("博哥"));
        // The server reads markup, so a peer's text is escaped.
        QCOMPARE(m_server.shown[0].body, QStringLiteral("&lt;b&gt;晚上见&lt;/b&gt;"));
        QCOMPARE(m_server.shown[0].replaces, 0u);
        const uint id = presenter.shownIds().value(QStringLiteral("10002"));
        QVERIFY(id != 0);

        // A newer message of the same conversation replaces its notification.
        vt::test::await(presenter.showMessageNotification(
            { QStringLiteral("10002"), QStringLiteral("博哥"), QStringLiteral("还在吗") }));
        QTRY_COMPARE(m_server.shown.size(), 2);
        QCOMPARE(m_server.shown[1].replaces, id);

        // Clicking it names the conversation.
        Q_EMIT m_server.ActionInvoked(id, QStringLiteral("default"));
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("10002"));

        // Opening the chat closes it.
        vt::test::await(presenter.clearConversation(QStringLiteral("10002")));
        QTRY_COMPARE(m_server.closed, QList<uint> { id });
        QVERIFY(presenter.shownIds().isEmpty());
    }

private:
    FakeNotificationServer m_server;
};

VT_TEST_GUILESS_MAIN(TestDesktopNotifications)
#include "test_desktop_notifications.moc"
