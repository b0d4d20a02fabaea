/*
 * Checks the platform adapters against a loopback server, temporary folders, a manual clock and
 * scripted doubles, so that the tests decide when a download, an exit, a permission answer or a
 * health check happens. The coroutine methods are mostly run to their end with await(); where a
 * task waits for the clock or for a release, the test keeps it pending, drives the event and then
 * looks at the result. The test methods build their own adapters. The download test, however,
 * writes to the system's temporary folder and sets an environment variable that outlives it.
 */
#include "await.h"
#include "core/i18n/app_i18n.h"
#include "core/platform/app_foreground.h"
#include "core/platform/noop_adapters.h"
#include "core/platform/system_app_installer.h"
#include "core/platform/system_app_uninstaller.h"
#include "core/platform/system_health_notifier.h"
#include "core/platform/window_foreground.h"
#include "core/ui/dialogs.h"
#include "core/ui/permission_guide.h"
#include "log_capture.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QCoroSignal>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

// A permission gateway that answers from a script and records what was asked.
class ScriptedGateway final : public PermissionGateway {
public:
    // What status() reports. A permission without an entry counts as denied, so an empty map makes
    // the caller go on to request().
    QMap<RuntimePermission, PermissionStatus> statuses;
    // Kept apart from the statuses, so a permission can be denied when looked up and granted once
    // it is asked for.
    QMap<RuntimePermission, PermissionStatus> answers;
    QList<RuntimePermission> requested;
    // Runs after the request is recorded and before it is answered, which lets a test change the
    // world in the middle of a request.
    std::function<void()> whileRequesting;

    QCoro::Task<PermissionStatus> status(RuntimePermission p) override
    {
        co_return statuses.value(p, PermissionStatus::denied);
    }
    QCoro::Task<PermissionStatus> request(RuntimePermission p) override
    {
        requested << p;
        // Calling an empty std::function throws, so the hook is optional only because of this
        // check.
        if (whileRequesting) {
            whileRequesting();
        }
        co_return answers.value(p, PermissionStatus::denied);
    }
};

// A health check that finishes only when the test says so.
class HeldHealth final : public BackgroundHealth {
public:
    // Counts the checks begun, including one still waiting, so an overlapping check would show up
    // at once.
    int started = 0;
    HeldHealth() { m_release.setSingleShot(true); }
    // Suspends on the timer's next timeout. A release that has already fired does not count for a
    // check started after it.
    QCoro::Task<SystemHealthHint> check() override
    {
        ++started;
        co_await qCoro(&m_release, &QTimer::timeout);
        co_return SystemHealthHint::none;
    }
    QCoro::Task<bool> fullScreenCallAllowed() override { co_return true; }
    QCoro::Task<> fix(SystemHealthHint) override { co_return; }
    // A zero timer fires from the event loop, so the check resumes after release() has returned,
    // and callers have to wait for the effect.
    void release() { m_release.start(0); }

private:
    QTimer m_release;
};

// Creates or empties the file and closes it on return. A failed QVERIFY leaves only this helper;
// the calling test is marked failed but runs on.
void touch(const QString& path, const QByteArray& content = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestPlatformAdapters : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void safeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("slashes and colons") << "a/b\\c:d"
                                            << "a_b_c_d";
        QTest::newRow("the other marks") << "a*b?c\"d<e>f|g"
                                         << "a_b_c_d_e_f_g";
        // The pair of dots becomes one underscore and the backslash another, which gives the two
        // leading underscores.
        QTest::newRow("dots before a backslash") << "..\\x.exe"
                                                 << "__x.exe";
        QTest::newRow("two dots") << "a..b"
                                  << "a_b";
        QTest::newRow("blanks trimmed") << "  up.msi  "
                                        << "up.msi";
        // Trimming leaves nothing, so the fallback name is used, the same as for an empty name.
        QTest::newRow("only spaces") << "    "
                                     << "update.apk";
        QTest::newRow("empty") << ""
                               << "update.apk";
        // The cut is made at the front: the 20 letters a go and the 80 letters b stay, so a file
        // extension at the end would survive.
        QTest::newRow("100 characters keep the last 80")
            << (QString(20, u'a') + QString(80, u'b')) << QString(80, u'b');
    }

    void safeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(SystemAppInstaller::safeName(name), safe);
    }

    // 50 of 200 bytes is 0.25, and 300 of 200 would be 1.5 but is capped at 1.0. A total of zero
    // or less gives no fraction.
    void progressFraction()
    {
        QCOMPARE(SystemAppInstaller::fraction(50, 200), std::optional<double>(0.25));
        QCOMPARE(SystemAppInstaller::fraction(300, 200), std::optional<double>(1.0));
        QVERIFY(!SystemAppInstaller::fraction(10, 0).has_value());
        QVERIFY(!SystemAppInstaller::fraction(10, -1).has_value());
    }

    // Downloads into the temporary folder under the safe name, reporting progress; a refused
    // or cancelled download fails and leaves no file; no package is ever opened here.
    void downloadAndInstall()
    {
        LoopbackBackend backend;
        QVERIFY(backend.start());
        // Set before the first download, so that the CA file of the loopback server is known when
        // the https connection is made.
        qputenv("VANTORELL_CA_FILE", backend.caFile().toUtf8());
        const QByteArray body(64 * 1024, 'p');
        backend.serveFile(u"/pkg/app.msi"_qs, body, "application/octet-stream");
        SystemAppInstaller installer;
        QList<std::optional<double>> reports;
        const QString base = u"https://"_qs + backend.host();
        const QString path = vt::test::await(
            installer.download(base + u"/pkg/app.msi"_qs, std::make_shared<CancelFlag>(),
                u"../up:date.msi"_qs, [&reports](std::optional<double> f) { reports << f; }));
        // In "../up:date.msi" the dots, the slash and the colon become one underscore each, so the
        // result is a plain file name inside the temporary folder.
        QCOMPARE(path, QDir::tempPath() + u"/__up_date.msi"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        QVERIFY(!reports.isEmpty());
        QCOMPARE(reports.constLast(), std::optional<double>(1.0));

        backend.setReply(u"/pkg/missing.msi"_qs, ScriptedReply::json({}, 404));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            vt::test::await(
                installer.download(base + u"/pkg/missing.msi"_qs, {}, u"gone.msi"_qs, {})));
        QVERIFY(!QFile::exists(QDir::tempPath() + u"/gone.msi"_qs));

        // Only https.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            vt::test::await(installer.download(
                u"http://"_qs + backend.host() + u"/pkg/app.msi"_qs, {}, u"plain.msi"_qs, {})));
        QVERIFY(!QFile::exists(QDir::tempPath() + u"/plain.msi"_qs));

        // The flag is already set when the download begins, so this covers a cancel that is
        // pending at the start, not one in mid-transfer.
        auto cancel = std::make_shared<CancelFlag>();
        cancel->cancelled = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
            vt::test::await(
                installer.download(base + u"/pkg/app.msi"_qs, cancel, u"cancelled.msi"_qs, {})));
        QVERIFY(!QFile::exists(QDir::tempPath() + u"/cancelled.msi"_qs));

        LogCapture log;
        QVERIFY(!vt::test::await(installer.installPackage(path)));
        QCOMPARE(log.count(u"[更新]"_qs), 1);
        // The system's temporary folder is not cleaned up by the test, so the one file that was
        // kept is removed by hand.
        QFile::remove(path);
    }

    void pickUninstaller()
    {
        QTemporaryDir dir;
        QVERIFY(!SystemAppUninstaller::pickUninstaller(dir.path()).has_value());
        QVERIFY(!SystemAppUninstaller(dir.path(), {}).isAvailable());

        touch(dir.filePath(u"uninstall.exe"_qs));
        auto choice = SystemAppUninstaller::pickUninstaller(dir.path());
        QVERIFY(choice);
        QCOMPARE(choice->program, dir.path() + QDir::separator() + u"uninstall.exe"_qs);
        QCOMPARE(choice->arguments, QStringList { u"--silent"_qs });

        // Both uninstallers are now in the folder, and unins000.exe wins over uninstall.exe and
        // brings its own set of arguments.
        touch(dir.filePath(u"unins000.exe"_qs));
        // A folder given with its separator is not doubled.
        choice = SystemAppUninstaller::pickUninstaller(dir.path() + u"/"_qs);
        QVERIFY(choice);
        QCOMPARE(choice->program, dir.path() + u"/unins000.exe"_qs);
        QCOMPARE(choice->arguments,
            (QStringList { u"/SILENT"_qs, u"/SUPPRESSMSGBOXES"_qs, u"/NORESTART"_qs }));
        QVERIFY(SystemAppUninstaller(dir.path(), {}).isAvailable());
    }

    // The uninstaller starts detached with its arguments, then the app ends 900 ms later;
    // one that cannot start leaves the app running and is logged.
    void uninstall()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(u"ran"_qs);
        const QString script = dir.filePath(u"uninstall.exe"_qs);
        // A shell script under the expected name stands for the uninstaller. It writes its
        // arguments to the marker file, which proves both the start and what was passed.
        touch(script, "#!/bin/sh\necho \"$@\" > '" + marker.toUtf8() + "'\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ManualClock clock;
        QList<int> exits;
        SystemAppUninstaller uninstaller(
            dir.path(), [&exits](int code) { exits << code; }, &clock);
        // Not awaited yet: the task waits for the manual clock, which only the lines below move
        // on.
        auto task = uninstaller.uninstall();
        QTRY_VERIFY(QFile::exists(marker));
        // 899 ms must not end the app and one more must, which pins the delay at exactly 900 ms.
        clock.advance(899);
        QVERIFY(exits.isEmpty());
        clock.advance(1);
        QTRY_COMPARE(exits, QList<int> { 0 });
        QVERIFY(vt::test::await(std::move(task)));
        QFile ran(marker);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(ran.readAll().trimmed(), QByteArray("--silent"));

        // Without the execute permission the same script cannot be started, which gives the
        // failing case.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner);
        LogCapture log;
        QVERIFY(!vt::test::await(uninstaller.uninstall()));
        QCOMPARE(log.count(u"[卸载] 卸载程序没能拉起来："_qs), 1);
        // Still the one exit of the first run, so the failed start asked for none.
        QCOMPARE(exits.size(), 1);
    }

    // On this platform every permission passes without asking; a voice call never asks for
    // the camera; a video call whose screen closed while the microphone was asked answers
    // false without asking for the camera.
    void permissions()
    {
        ManualClock clock;
        Dialogs dialogs(clock, nullptr);
        AppI18n i18n;
        SystemPermissionGateway system;
        auto item = std::make_unique<QQuickItem>();
        QPointer<QQuickItem> context(item.get());
        QVERIFY(vt::test::await(
            PermissionGuide(system, dialogs, i18n).ensureCallPermissions(context, true)));

        // No statuses are set, so each lookup says denied and the guide has to ask.
        ScriptedGateway scripted;
        scripted.answers[RuntimePermission::microphone] = PermissionStatus::granted;
        PermissionGuide guide(scripted, dialogs, i18n);
        QVERIFY(vt::test::await(guide.ensureCallPermissions(context, false)));
        QCOMPARE(scripted.requested, QList<RuntimePermission> { RuntimePermission::microphone });

        scripted.requested.clear();
        scripted.answers[RuntimePermission::camera] = PermissionStatus::granted;
        // Destroying the item clears the QPointer during the microphone request. The camera would
        // be granted, so only the lost context can explain the false result.
        scripted.whileRequesting = [&item] { item.reset(); };
        QVERIFY(!vt::test::await(guide.ensureCallPermissions(context, true)));
        QCOMPARE(scripted.requested, QList<RuntimePermission> { RuntimePermission::microphone });

        // Denied with no screen left: no guide, false.
        scripted.whileRequesting = {};
        // The context is still null from the step before, and notifications have no scripted
        // answer, so the request comes back denied.
        scripted.requested.clear();
        QVERIFY(!vt::test::await(guide.ensurePermission(
            context, RuntimePermission::notifications, u"perm.needCamera"_qs)));
        QCOMPARE(scripted.requested, QList<RuntimePermission> { RuntimePermission::notifications });
        QVERIFY(!openAppSettings());
    }

    void noopAdapters()
    {
        NoopCallKeepAlive keepAlive;
        QVERIFY(!vt::test::await(keepAlive.isRunning()));
        QVERIFY(vt::test::await(keepAlive.hasNotificationPermission()));
        QVERIFY(vt::test::await(keepAlive.requestNotificationPermission()));
        vt::test::await(keepAlive.start(true));
        NoopBackgroundHealth health;
        QCOMPARE(vt::test::await(health.check()), SystemHealthHint::none);
        QVERIFY(vt::test::await(health.fullScreenCallAllowed()));
    }

    // The foreground flag follows the window's active state and notifies only on changes.
    void foregroundFollowsTheWindow()
    {
        AppForeground foreground(true);
        QQuickWindow main;
        QQuickWindow other;
        main.show();
        other.show();
        main.requestActivate();
        QTRY_VERIFY(main.isActive());
        // Attached only once the main window is active, and the spy comes after it, so the first
        // state is not counted as a change.
        followWindowActive(main, foreground);
        QSignalSpy changed(&foreground, &AppForeground::changed);
        other.requestActivate();
        QTRY_VERIFY(!foreground.value());
        main.requestActivate();
        QTRY_VERIFY(foreground.value());
        // One change to false when the other window took over and one back to true. Setting true
        // again adds nothing.
        QCOMPARE(changed.count(), 2);
        foreground.update(true);
        QCOMPARE(changed.count(), 2);
    }

    // Two returns to the foreground while a check runs start no second check.
    void healthChecksDoNotOverlap()
    {
        AppForeground foreground(true);
        HeldHealth held;
        SystemHealthNotifier notifier(held, foreground);
        // The notifier starts its first check while it is being constructed, without waiting for a
        // return to the foreground.
        QCOMPARE(held.started, 1);
        QVERIFY(notifier.busy());
        QCOMPARE(notifier.status(), u"loading"_qs);
        foreground.update(false);
        foreground.update(true);
        foreground.update(false);
        foreground.update(true);
        QCOMPARE(held.started, 1);
        held.release();
        QTRY_VERIFY(!notifier.busy());
        QCOMPARE(notifier.status(), u"ready"_qs);
        QVERIFY(!notifier.showsBanner());
        // With the first check finished, the next return to the foreground starts a new one, so
        // the block lasts only as long as a check runs.
        foreground.update(false);
        foreground.update(true);
        QCOMPARE(held.started, 2);
    }
};

VT_TEST_MAIN(TestPlatformAdapters)
#include "test_platform_adapters.moc"
