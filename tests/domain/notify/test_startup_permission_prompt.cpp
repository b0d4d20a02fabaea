// The start-up notification-permission prompt over a real preference file, with a gateway
// and a call probe standing in for platforms this machine is not.
#include "await.h"
#include "log_capture.h"
#include "prefs.h"
#include "test_main.h"

#include "core/platform/call_active_probe.h"
#include "core/platform/local_message_notification_presenter.h"
#include "core/platform/permission_gateway.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "domain/notify/startup_permission_prompt.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vt;

namespace {

// A platform with runtime permissions: answers as told and counts the requests.
class ScriptedGateway : public PermissionGateway {
public:
    PermissionStatus current = PermissionStatus::unsupported;
    PermissionStatus answer = PermissionStatus::granted;
    int statusAsked = 0;
    int requested = 0;
    // Answers without suspending. The assertion catches a prompt that asks about another
    // permission.
    QCoro::Task<PermissionStatus> status(RuntimePermission permission) override
    {
        ++statusAsked;
        Q_ASSERT(permission == RuntimePermission::notifications);
        co_return current;
    }
    // Counts the request and gives the scripted answer but leaves current as it was, so a later
    // status call would not see the new state.
    QCoro::Task<PermissionStatus> request(RuntimePermission) override
    {
        ++requested;
        co_return answer;
    }
};

class SettableCallProbe : public CallActiveProbe {
public:
    bool ringing = false;
    [[nodiscard]] bool active() const override { return ringing; }
};

} // namespace

// Lets the enum be used as a column of the test table.
Q_DECLARE_METATYPE(PermissionStatus)

class TestStartupPermissionPrompt : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CredentialStore> m_prefs;

private Q_SLOTS:
    void init()
    {
        // A fresh preference file for every case.
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = vt::test::openPrefs(m_dir->filePath(QStringLiteral("prefs.ini")));
    }
    // The store has to go before init replaces m_dir, because that removes the directory with the
    // preference file in it.
    void cleanup() { m_prefs.reset(); }

    void prompt_data()
    {
        QTest::addColumn<bool>("deniedBefore");
        QTest::addColumn<bool>("callActive");
        QTest::addColumn<PermissionStatus>("current");
        QTest::addColumn<PermissionStatus>("answer");
        QTest::addColumn<int>("statusAsked");
        QTest::addColumn<int>("requested");
        QTest::addColumn<bool>("deniedAfter");

        using S = PermissionStatus;
        // Status is asked once and no request follows, so the scripted answer plays no part.
        QTest::newRow("this platform: unsupported, presenter enabled")
            << false << false << S::unsupported << S::granted << 1 << 0 << false;
        QTest::newRow("granted") << false << false << S::granted << S::granted << 1 << 0 << false;
        QTest::newRow("denied, then granted")
            << false << false << S::denied << S::granted << 1 << 1 << false;
        // The refusal for good is what sets the stored flag; the granted answer above leaves it
        // unset.
        QTest::newRow("denied, then refused for good")
            << false << false << S::denied << S::permanentlyDenied << 1 << 1 << true;
        // The stored flag ends the run before the gateway is touched, so even status is asked 0
        // times.
        QTest::newRow("refused for good before: never asked")
            << true << false << S::denied << S::granted << 0 << 0 << true;
        // A call also ends the run before the status question, but it leaves the flag unset, so a
        // later start can still ask.
        QTest::newRow("a call rings: not this start")
            << false << true << S::denied << S::granted << 0 << 0 << false;
    }
    void prompt()
    {
        QFETCH(bool, deniedBefore);
        QFETCH(bool, callActive);
        QFETCH(PermissionStatus, current);
        QFETCH(PermissionStatus, answer);
        CredentialStore& store = *m_prefs;
        const QString key = QString::fromLatin1(StartupPermissionPrompt::kDeniedKey);
        // Writes the flag as an earlier run would have left it and waits for the write, so that
        // the prompt finds it.
        if (deniedBefore) {
            QVERIFY(vt::test::await(store.setBool(key, true)));
        }
        ScriptedGateway gateway;
        gateway.current = current;
        gateway.answer = answer;
        SettableCallProbe calls;
        calls.ringing = callActive;
        LocalMessageNotificationPresenter presenter;
        // Has to exist before the run, or the line about the call would be missed.
        vt::test::LogCapture log;

        // The temporary prompt lives until the end of this statement, so it is still there while
        // await waits for its coroutine.
        vt::test::await(StartupPermissionPrompt(store, calls, gateway, presenter).run());

        // QTEST fetches the expected value from the named column, which is why these three have no
        // QFETCH.
        QTEST(gateway.statusAsked, "statusAsked");
        QTEST(gateway.requested, "requested");
        QTEST(store.getBool(key), "deniedAfter");
        // The line must appear once during a call and must not appear otherwise.
        QCOMPARE(
            log.count(u"[权限] 正在通话（含响铃），这次启动不问通知权限"_qs), callActive ? 1 : 0);
    }
};

VT_TEST_GUILESS_MAIN(TestStartupPermissionPrompt)
#include "test_startup_permission_prompt.moc"
