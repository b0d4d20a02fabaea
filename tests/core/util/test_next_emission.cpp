#include "core/util/next_emission.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QMetaMethod>
#include <QPointer>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace vt;

namespace {

class Emitter : public QObject {
    Q_OBJECT
public:
    // Whether anything still listens to `changed`: a settled wait leaves nothing behind.
    [[nodiscard]] bool watched() const
    {
        return isSignalConnected(QMetaMethod::fromSignal(&Emitter::changed));
    }

Q_SIGNALS:
    void changed(int value);
    void pinged();
    void moved(int x, const QString& where);
};

// What the yielded value looks like: nothing as an empty tuple, one argument as itself, more
// as a tuple.
static_assert(std::is_same_v<detail::EmissionArgsT<decltype(&Emitter::pinged)>, std::tuple<>>);
static_assert(std::is_same_v<detail::EmissionArgsT<decltype(&Emitter::changed)>, int>);
static_assert(
    std::is_same_v<detail::EmissionArgsT<decltype(&Emitter::moved)>, std::tuple<int, QString>>);

struct Wakes {
    int count = 0;
    std::optional<int> value;
    QThread* thread = nullptr;
    bool ownerAlive = false;
};

QCoro::Task<> waitOnce(Emitter* emitter, Clock* clock, qint64 timeoutMs, Wakes& wakes)
{
    const std::optional<int> value
        = co_await nextEmission(emitter, &Emitter::changed, clock, timeoutMs);
    ++wakes.count;
    wakes.value = value;
    wakes.thread = QThread::currentThread();
}

// An object whose own coroutine waits; it may go before the wait ends.
class Owner : public QObject {
    Q_OBJECT
public:
    Owner(Emitter* emitter, Wakes& wakes)
        : m_task(watch(emitter, wakes))
    {
    }

private:
    // Dropping the task with the owner leaves the suspended frame to end on its own.
    QCoro::Task<> watch(Emitter* emitter, Wakes& wakes)
    {
        const QPointer<Owner> self(this);
        const std::optional<int> value = co_await nextEmission(emitter, &Emitter::changed);
        ++wakes.count;
        wakes.value = value;
        wakes.thread = QThread::currentThread();
        wakes.ownerAlive = !self.isNull();
    }

    QCoro::Task<> m_task;
};

enum class Case {
    once,
    burst,
    otherThread,
    emitterGone,
    timeout,
    limitSameTurn,
    ownerGone,
    noEmitter
};

} // namespace

Q_DECLARE_METATYPE(Case)

class TestNextEmission : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each wait wakes exactly once, on the waiting thread, with the first emission's value or
    // with nothing when the emitter went or the time ran out; it leaves no connection behind,
    // and a wait that follows takes the next emission, not what was left of a burst.
    void wakesOnce_data()
    {
        QTest::addColumn<Case>("kind");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("one emission") << Case::once << std::optional<int>(1);
        QTest::newRow("burst before the wake-up") << Case::burst << std::optional<int>(1);
        QTest::newRow("burst from another thread") << Case::otherThread << std::optional<int>(1);
        QTest::newRow("emitter destroyed") << Case::emitterGone << std::optional<int>();
        QTest::newRow("time runs out") << Case::timeout << std::optional<int>();
        QTest::newRow("emission and limit in one turn")
            << Case::limitSameTurn << std::optional<int>(1);
        QTest::newRow("owner gone first") << Case::ownerGone << std::optional<int>(1);
        QTest::newRow("no emitter") << Case::noEmitter << std::optional<int>();
    }
    void wakesOnce()
    {
        QFETCH(Case, kind);
        QFETCH(std::optional<int>, expected);

        test::ManualClock clock;
        QThread worker;
        auto emitter = std::make_unique<Emitter>();
        Wakes wakes;
        std::unique_ptr<Owner> owner;
        QCoro::Task<> waiting;
        if (kind == Case::ownerGone) {
            owner = std::make_unique<Owner>(emitter.get(), wakes);
        } else {
            waiting = waitOnce(kind == Case::noEmitter ? nullptr : emitter.get(),
                (kind == Case::timeout || kind == Case::limitSameTurn) ? &clock : nullptr, 1000,
                wakes);
        }
        // Fires `changed` on the emitter's thread, in one go.
        const auto fire = [&](QList<int> values) {
            QMetaObject::invokeMethod(
                emitter.get(),
                [e = emitter.get(), values] {
                    for (const int v : values) {
                        Q_EMIT e->changed(v);
                    }
                },
                kind == Case::otherThread ? Qt::QueuedConnection : Qt::DirectConnection);
        };
        if (kind == Case::otherThread) {
            emitter->moveToThread(&worker);
            worker.start();
        }

        switch (kind) {
        case Case::once:
            fire({ 1 });
            break;
        case Case::burst:
        case Case::otherThread:
            fire({ 1, 2, 3 });
            break;
        case Case::emitterGone:
            emitter.reset();
            break;
        case Case::timeout:
            clock.advance(999);
            QCoreApplication::processEvents();
            QCOMPARE(wakes.count, 0);
            clock.advance(1);
            break;
        case Case::limitSameTurn:
            // The first to come wins; the limit behind it resumes nothing.
            fire({ 1 });
            clock.advance(1000);
            break;
        case Case::ownerGone:
            owner.reset();
            fire({ 1, 2 });
            break;
        case Case::noEmitter:
            break;
        }
        QTRY_COMPARE(wakes.count, 1);
        QCOMPARE(wakes.value, expected);
        QCOMPARE(wakes.thread, QThread::currentThread());
        QVERIFY(!wakes.ownerAlive);

        if (emitter) {
            QTRY_VERIFY(!emitter->watched());
            // What is left of a burst goes nowhere; the next wait gets the next emission.
            Wakes next;
            QCoro::Task<> following = waitOnce(emitter.get(), nullptr, -1, next);
            fire({ 7 });
            QTRY_COMPARE(next.count, 1);
            QCOMPARE(next.value, std::optional<int>(7));
            QCOMPARE(wakes.count, 1);
            QCOMPARE(clock.activeTimers(), 0);
        }
        worker.quit();
        worker.wait();
    }
};

VT_TEST_GUILESS_MAIN(TestNextEmission)
#include "test_next_emission.moc"
