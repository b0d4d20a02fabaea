#include "core/util/spawn.h"
#include "log_capture.h"
#include "test_main.h"

#include <QCoroSignal>
#include <QtTest>

#include <stdexcept>

using namespace vt;

namespace {

class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void open();
};

// Waits for the gate, then fails the way it is told.
QCoro::Task<> failAfter(Gate* gate, int kind)
{
    co_await qCoro(gate, &Gate::open);
    if (kind == 1) {
        throw std::runtime_error("boom");
    }
    if (kind == 2) {
        throw 42; // not a std::exception
    }
}

// The same with a value nobody reads: true once the gate opens, unless told to fail.
QCoro::Task<bool> answerAfter(Gate* gate, int kind, bool* answered)
{
    co_await qCoro(gate, &Gate::open);
    if (kind == 1) {
        throw std::runtime_error("disk full");
    }
    *answered = true;
    co_return true;
}

} // namespace

class TestSpawn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every failure is caught and logged under the tag; nothing crosses the event loop.
    void failuresAreLogged_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ownerGone");
        QTest::addColumn<QString>("line");
        QTest::newRow("std exception") << 1 << false << "[测试] 后台任务失败：boom";
        QTest::newRow("anything else") << 2 << false << "[测试] 后台任务失败：unknown";
        QTest::newRow("owner gone first")
            << 1 << true << "[测试] 后台任务失败（所属对象已销毁）：boom";
    }
    void failuresAreLogged()
    {
        QFETCH(int, kind);
        QFETCH(bool, ownerGone);
        QFETCH(QString, line);
        test::LogCapture log;
        Gate gate;
        auto owner = std::make_unique<QObject>();
        spawn(owner.get(), failAfter(&gate, kind), QStringLiteral("[测试]"));
        if (ownerGone) {
            owner.reset();
        }
        Q_EMIT gate.open();
        QTRY_COMPARE(log.lines(), QStringList { line });
    }

    // A task with a value runs to its end as well, and its failure is logged, not lost.
    void valueTasksRunAndLog_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("answers") << 0 << QStringList {};
        QTest::newRow("fails") << 1 << QStringList { "[测试] 保存失败：disk full" };
    }
    void valueTasksRunAndLog()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, lines);
        test::LogCapture log;
        Gate gate;
        bool answered = false;
        spawn(nullptr, answerAfter(&gate, kind, &answered), QStringLiteral("[测试]"),
            QStringLiteral("保存失败"));
        QVERIFY(!answered);
        Q_EMIT gate.open();
        QTRY_VERIFY(answered || !log.lines().isEmpty());
        QCOMPARE(answered, kind == 0);
        QCOMPARE(log.lines(), lines);
    }
};

VT_TEST_GUILESS_MAIN(TestSpawn)
#include "test_spawn.moc"
