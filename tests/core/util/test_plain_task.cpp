#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "log_capture.h"
#include "test_main.h"

#include <QCoroSignal>
#include <QtTest>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace vt;

namespace {

class PlainGate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void open();
};

class PlainWorker : public QObject {
    Q_OBJECT
public:
    // Counts its start at once, then answers `value` (or fails) once the gate opens.
    OwnedTask<int> answer(PlainGate* gate, int value, bool fail)
    {
        ++started;
        co_await qCoro(gate, &PlainGate::open);
        if (fail) {
            throw std::runtime_error("boom");
        }
        ++finished;
        co_return value;
    }
    OwnedTask<> touch(PlainGate* gate)
    {
        ++started;
        co_await qCoro(gate, &PlainGate::open);
        ++finished;
    }

    int started = 0;
    int finished = 0;
};

struct PlainOutcome {
    bool done = false;
    std::optional<int> value;
    QString failure;
};

// Awaits a plain task from plain code, as the callers of a repository or a service do.
void collectPlain(QCoro::Task<int> task, std::shared_ptr<PlainOutcome> outcome)
{
    [](QCoro::Task<int> t, std::shared_ptr<PlainOutcome> o) -> QCoro::Task<> {
        try {
            o->value = co_await std::move(t);
        } catch (const std::exception& e) {
            o->failure = QString::fromUtf8(e.what());
        }
        o->done = true;
    }(std::move(task), std::move(outcome));
}

} // namespace

Q_DECLARE_METATYPE(std::optional<int>)

class TestPlainTask : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The owned work starts at once, like any plain task, whether or not anybody awaits it
    // yet; its value or its failure reaches the awaiter while the owner lives, and an owner
    // that goes first ends the wait with the fallback, quietly.
    void answersAsThePlainTaskItStandsFor_data()
    {
        QTest::addColumn<bool>("ownerGoes");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<std::optional<int>>("value");
        QTest::addColumn<QString>("failure");
        QTest::newRow("owner stays") << false << false << std::optional<int>(7) << QString();
        QTest::newRow("owner stays, the work fails")
            << false << true << std::optional<int>() << QStringLiteral("boom");
        // Nothing of the work runs after its owner went, its failure neither.
        QTest::newRow("owner goes") << true << false << std::optional<int>(-1) << QString();
        QTest::newRow("owner goes, the work would fail")
            << true << true << std::optional<int>(-1) << QString();
    }
    void answersAsThePlainTaskItStandsFor()
    {
        QFETCH(bool, ownerGoes);
        QFETCH(bool, fail);
        QFETCH(std::optional<int>, value);
        QFETCH(QString, failure);
        test::LogCapture log;
        PlainGate gate;
        auto worker = std::make_unique<PlainWorker>();
        QCoro::Task<int> task = plainTask(worker->answer(&gate, 7, fail), -1);
        QCOMPARE(worker->started, 1);
        auto outcome = std::make_shared<PlainOutcome>();
        collectPlain(std::move(task), outcome);
        if (ownerGoes) {
            worker.reset();
        }
        Q_EMIT gate.open();
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value, value);
        QCOMPARE(outcome->failure, failure);
        if (worker) {
            QCOMPARE(worker->finished, fail ? 0 : 1);
        }
        QCOMPARE(log.lines(), QStringList());
    }

    // For callers that know work cut short as an error: an owner that goes first ends the
    // wait with the error given, of its own type; the work's own failure passes unchanged.
    void ownerGoneEndsWithTheGivenError_data()
    {
        QTest::addColumn<bool>("ownerGoes");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<std::optional<int>>("value");
        QTest::addColumn<QString>("failure");
        QTest::newRow("owner stays") << false << false << std::optional<int>(7) << QString();
        QTest::newRow("owner stays, the work fails")
            << false << true << std::optional<int>() << QStringLiteral("boom");
        QTest::newRow("owner goes")
            << true << false << std::optional<int>() << QStringLiteral("went");
        QTest::newRow("owner goes, the work would fail")
            << true << true << std::optional<int>() << QStringLiteral("went");
    }
    void ownerGoneEndsWithTheGivenError()
    {
        QFETCH(bool, ownerGoes);
        QFETCH(bool, fail);
        QFETCH(std::optional<int>, value);
        QFETCH(QString, failure);
        test::LogCapture log;
        PlainGate gate;
        auto worker = std::make_unique<PlainWorker>();
        std::optional<QString> gone; // set when the given error arrives as itself
        auto outcome = std::make_shared<PlainOutcome>();
        [](QCoro::Task<int> t, std::shared_ptr<PlainOutcome> o,
            std::optional<QString>& g) -> QCoro::Task<> {
            try {
                o->value = co_await std::move(t);
            } catch (const std::logic_error& e) {
                g = QString::fromUtf8(e.what());
                o->failure = *g;
            } catch (const std::exception& e) {
                o->failure = QString::fromUtf8(e.what());
            }
            o->done = true;
        }(plainTaskOrThrow(worker->answer(&gate, 7, fail), std::logic_error("went")), outcome,
                                           gone);
        QCOMPARE(worker->started, 1);
        if (ownerGoes) {
            worker.reset();
        }
        Q_EMIT gate.open();
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value, value);
        QCOMPARE(outcome->failure, failure);
        QCOMPARE(gone.has_value(), ownerGoes);
        QCOMPARE(log.lines(), QStringList());

        // Without a value, the same.
        auto other = std::make_unique<PlainWorker>();
        bool thrown = false;
        [](QCoro::Task<> t, bool& out) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (const std::logic_error&) {
                out = true;
            }
        }(plainTaskOrThrow(other->touch(&gate), std::logic_error("went")), thrown);
        if (ownerGoes) {
            other.reset();
        }
        Q_EMIT gate.open();
        if (ownerGoes) {
            QTRY_VERIFY(thrown);
        } else {
            QTRY_COMPARE(other->finished, 1);
            QVERIFY(!thrown);
        }
    }

    // Without a value: two started side by side run together, and an awaiter of one whose
    // owner went simply goes on.
    void voidTasksRunSideBySide()
    {
        PlainGate gate;
        auto worker = std::make_unique<PlainWorker>();
        QCoro::Task<> first = plainTask(worker->touch(&gate));
        QCoro::Task<> second = plainTask(worker->touch(&gate));
        QCOMPARE(worker->started, 2);
        Q_EMIT gate.open();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QCOMPARE(worker->finished, 2);

        bool after = false;
        [](QCoro::Task<> t, bool* a) -> QCoro::Task<> {
            co_await std::move(t);
            *a = true;
        }(plainTask(worker->touch(&gate)), &after);
        worker.reset();
        Q_EMIT gate.open();
        QTRY_VERIFY(after);
    }
};

VT_TEST_GUILESS_MAIN(TestPlainTask)
#include "test_plain_task.moc"
