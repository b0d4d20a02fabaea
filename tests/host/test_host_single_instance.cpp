#include "test_main.h"
#include "waits.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The real program started twice: the second start hands over to the first and exits.
// Its start is also watched for environment changes beside a second thread.
class TestHostSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void secondStartRestoresTheFirst();
    void onlyRestoreIsAccepted();
    void environmentIsSetBeforeAnyThread();

private:
    QProcess* startProgram(const QString& name, const QByteArray& preload = {});
    [[nodiscard]] QString socketPath() const;
    bool waitForLine(QProcess* p, const QByteArray& line, int ms = 20000);

    std::unique_ptr<QTemporaryDir> m_runtime;
    QList<QProcess*> m_processes;
    QHash<QProcess*, QByteArray> m_output;
};

void TestHostSingleInstance::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    ::chmod(QFile::encodeName(m_runtime->path()).constData(), 0700);
}

void TestHostSingleInstance::cleanup()
{
    for (QProcess* p : m_processes) {
        p->kill();
        p->waitForFinished(5000);
        delete p;
    }
    m_processes.clear();
    m_output.clear();
}

QProcess* TestHostSingleInstance::startProgram(const QString& name, const QByteArray& preload)
{
    auto* p = new QProcess;
    m_processes.append(p);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", m_runtime->path());
    env.insert("HOME", m_runtime->path() + "/home-" + name);
    env.insert("XDG_CONFIG_HOME", m_runtime->path() + "/home-" + name + "/.config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VANTORELL_API_HOST", "127.0.0.1:9");
    env.remove("VANTORELL_ENGINE_SWITCHES");
    // Off the suite's session bus: the programs must not touch the keyring other tests use.
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("DISPLAY");
    if (!preload.isEmpty()) {
        env.insert("LD_PRELOAD", QString::fromLocal8Bit(preload));
    }
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    connect(p, &QProcess::readyRead, this, [this, p] { m_output[p] += p->readAll(); });
    p->start(QStringLiteral(VANTORELL_BINARY), {});
    return p;
}

QString TestHostSingleInstance::socketPath() const
{
    return m_runtime->path() + "/Vantorell-7F1C2A64-9B3E-4E7A-9D2B-6F5A1C4E8B30.sock";
}

bool TestHostSingleInstance::waitForLine(QProcess* p, const QByteArray& line, int ms)
{
    (void)QTest::qWaitFor(
        [&] { return m_output.value(p).contains(line) || p->state() == QProcess::NotRunning; }, ms);
    if (m_output.value(p).contains(line)) {
        return true;
    }
    // How it ended belongs in the failure: a crash prints nothing of its own.
    if (p->state() == QProcess::NotRunning) {
        m_output[p] += QStringLiteral("\n[ended: %1, code %2, %3]")
                           .arg(p->exitStatus() == QProcess::CrashExit ? "crashed" : "exited")
                           .arg(p->exitCode())
                           .arg(p->errorString())
                           .toUtf8();
    }
    return false;
}

void TestHostSingleInstance::secondStartRestoresTheFirst()
{
    QProcess* first = startProgram("first");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 20000);
    // The app library's engine reached the host: it gave the tray its texts.
    QVERIFY2(waitForLine(first, "(tray-configured)"), m_output[first].constData());
    // The socket is this user's only.
    QCOMPARE(QFileInfo(socketPath()).permissions()
            & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
        QFile::Permissions());

    QProcess* second = startProgram("second");
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    m_output[second] += second->readAll();
    QVERIFY2(m_output[second].contains("[单实例] 已经有一个 Vantorell 在跑"),
        m_output[second].constData());
    // The second start opened no window of its own: it never reached the engine.
    QVERIFY(!m_output[second].contains("[路由]"));

    QVERIFY2(waitForLine(first, "[托盘] 主窗口已恢复 (tray-shown)"), m_output[first].constData());
    QCOMPARE(first->state(), QProcess::Running);
}

void TestHostSingleInstance::onlyRestoreIsAccepted()
{
    QProcess* first = startProgram("first");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 20000);
    for (const QByteArray& message :
        { QByteArray("quit"), QByteArray("restore; rm -rf /"), QByteArray(4096, 'r') }) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(message);
        socket.waitForBytesWritten(5000);
        socket.disconnectFromServer();
    }
    // Another process reads them: proves none of them restores the window or ends it.
    vt::test::negativeCheckPause(500);
    QVERIFY(!m_output.value(first).contains("tray-shown"));
    QCOMPARE(first->state(), QProcess::Running);
    // A stale socket left by a crashed program does not stop the next start.
    first->kill();
    first->waitForFinished(5000);
    QVERIFY(QFileInfo::exists(socketPath()));
    QProcess* next = startProgram("next");
    QVERIFY2(waitForLine(next, "[路由]"), m_output[next].constData());
    QCOMPARE(next->state(), QProcess::Running);
}

// Fontconfig reads the environment on the font thread while the program starts; a variable set
// then can free the array under it (a rare crash at start on a loaded machine).
void TestHostSingleInstance::environmentIsSetBeforeAnyThread()
{
    QProcess* program = startProgram("watched", QByteArrayLiteral(ENV_WATCH_LIBRARY));
    QVERIFY2(waitForLine(program, "[路由]"), m_output[program].constData());
    QVERIFY2(!m_output[program].contains("env-watch:"), m_output[program].constData());
}

VT_TEST_GUILESS_MAIN(TestHostSingleInstance)
#include "test_host_single_instance.moc"
