// A test program's children end with it, however it ends. The program runs itself again as a
// "victim" that starts a helper with a child of its own and then ends one way or another; once
// it has gone, neither helper may still run, and its exit looks as the victim's own did.
#include "test_main.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* const kVictim = "VT_GUARD_VICTIM";
const char* const kPidFolder = "VT_GUARD_PIDS";

QList<qint64> pidsIn(const QString& folder)
{
    QList<qint64> pids;
    for (const char* name : { "/helper", "/grandchild" }) {
        QFile file(folder + QLatin1StringView(name));
        if (file.open(QIODevice::ReadOnly)) {
            pids << file.readAll().trimmed().toLongLong();
        }
    }
    return pids;
}

bool alive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

// The victim's part: a helper (a shell) that starts a sleeper of its own and then sleeps
// itself, then the end it was told.
[[noreturn]] void beVictim(const QByteArray& how, const QString& folder)
{
    const QByteArray grandchild = (folder + QStringLiteral("/grandchild")).toLocal8Bit();
    const pid_t helper = ::fork();
    if (helper == 0) {
        const QByteArray script = "sleep 600 & echo $! > '" + grandchild + "'; exec sleep 600";
        ::execl("/bin/sh", "sh", "-c", script.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    QFile helperFile(folder + QStringLiteral("/helper"));
    if (helperFile.open(QIODevice::WriteOnly)) {
        helperFile.write(QByteArray::number(helper));
        helperFile.close();
    }
    // Until the helper's own child is there.
    for (int i = 0; i < 1000 && QFile(QString::fromLocal8Bit(grandchild)).size() == 0; ++i) {
        ::usleep(10'000);
    }
    if (how == "exit") {
        std::exit(3);
    }
    if (how == "abort") {
        const rlimit noCore { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::abort();
    }
    ::raise(SIGKILL);
    ::_exit(1);
}

} // namespace

class TestChildGuard : public QObject {
    Q_OBJECT
public:
    // Runs before the application is made: the victim never gets to the tests.
    static void initMain()
    {
        const QByteArray how = qgetenv(kVictim);
        if (!how.isEmpty()) {
            beVictim(how, qEnvironmentVariable(kPidFolder));
        }
    }

private Q_SLOTS:
    void helpersEndWithTheTest_data()
    {
        QTest::addColumn<QByteArray>("how");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<int>("code");
        QTest::newRow("exits with a helper still running") << QByteArray("exit") << false << 3;
        QTest::newRow("aborts (as at its deadline)") << QByteArray("abort") << true << 0;
        QTest::newRow("is killed") << QByteArray("kill") << true << 0;
    }
    void helpersEndWithTheTest()
    {
        QFETCH(QByteArray, how);
        QFETCH(bool, crashed);
        QFETCH(int, code);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess victim;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kVictim), QString::fromLatin1(how));
        env.insert(QString::fromLatin1(kPidFolder), folder.path());
        victim.setProcessEnvironment(env);
        victim.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(victim.waitForStarted(10000));
        QVERIFY(victim.waitForFinished(60000));
        const QList<qint64> pids = pidsIn(folder.path());
        QCOMPARE(pids.size(), 2);
        for (const qint64 pid : pids) {
            QVERIFY2(!alive(pid), qPrintable(QStringLiteral("%1 still runs").arg(pid)));
        }
        QCOMPARE(victim.exitStatus() == QProcess::CrashExit, crashed);
        if (!crashed) {
            QCOMPARE(victim.exitCode(), code);
        }
    }
};

VT_TEST_GUILESS_MAIN(TestChildGuard)
#include "test_child_guard.moc"
