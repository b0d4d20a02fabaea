#include "core/net/reply_finished.h"
#include "core/util/owned_task.h"
#include "core/util/spawn.h"
#include "log_capture.h"
#include "test_main.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace vt;

namespace {

class Gate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void open();
};

// Counts what a frame did: locals released, lines run after the step.
struct Trace {
    int released = 0;
    int after = 0;
    int ownerGoneSeen = 0;
    int value = 0;
};

// A local of the frame: its destructor tells that the frame was released.
class Held {
public:
    explicit Held(Trace& trace)
        : m_trace(&trace)
    {
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { ++m_trace->released; }

private:
    Trace* m_trace;
};

enum class Step { Signal, Timer, Reply, NestedTask, NestedOwned };

// A server that holds each request until told to answer.
class SilentServer {
public:
    SilentServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    [[nodiscard]] QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()));
    }
    [[nodiscard]] bool connected() const { return !m_sockets.isEmpty(); }
    void answer()
    {
        for (QTcpSocket* socket : std::as_const(m_sockets)) {
            if (socket) {
                socket->write("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            }
        }
    }

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
};

// The frame's own reply, deleted with the frame unless its manager took it first.
struct ReplyHolder {
    explicit ReplyHolder(QNetworkReply* r)
        : reply(r)
    {
    }
    ReplyHolder(const ReplyHolder&) = delete;
    ReplyHolder& operator=(const ReplyHolder&) = delete;
    ~ReplyHolder() { delete reply.data(); }
    QPointer<QNetworkReply> reply;
};

QCoro::Task<int> plainChild(Gate* gate, bool fail)
{
    co_await qCoro(gate, &Gate::open);
    if (fail) {
        throw std::runtime_error("boom");
    }
    co_return 7;
}

// Another object's owned work, for a step whose own owner may go.
class Helper : public QObject {
    Q_OBJECT
public:
    OwnedTask<int> answer(Gate* gate, Trace* trace)
    {
        const Held held(*trace);
        co_await qCoro(gate, &Gate::open);
        co_return 42;
    }
};

class Page : public QObject {
    Q_OBJECT
public:
    OwnedTask<> wait(Step step, Trace* trace, Gate* gate, QNetworkAccessManager* network, QUrl url,
        Helper* helper)
    {
        const Held held(*trace);
        switch (step) {
        case Step::Signal:
            co_await qCoro(gate, &Gate::open);
            break;
        case Step::Timer: {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(1);
            co_await timer;
            break;
        }
        case Step::Reply: {
            const ReplyHolder reply(network->get(QNetworkRequest(url)));
            co_await ReplyFinished(reply.reply);
            break;
        }
        case Step::NestedTask:
            trace->value = co_await plainChild(gate, false);
            break;
        case Step::NestedOwned:
            try {
                trace->value = co_await helper->answer(gate, trace);
            } catch (const OwnerGone&) {
                ++trace->ownerGoneSeen;
            }
            break;
        }
        ++trace->after;
        m_touched = true; // a member: under memcheck, touching a gone owner fails the run
    }

    OwnedTask<> failLate(Gate* gate) { co_await plainChild(gate, true); }

    OwnedTask<int> twice(int n)
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return n * 2;
    }

    OwnedTask<> sum(Trace* trace)
    {
        trace->value = co_await twice(3) + co_await twice(4);
        ++trace->after;
    }

private:
    bool m_touched = false;
};

// A free function's owner is its first QObject parameter.
OwnedTask<> countWhenOpen(QObject* owner, Gate* gate, Trace* trace)
{
    Q_UNUSED(owner);
    const Held held(*trace);
    co_await qCoro(gate, &Gate::open);
    ++trace->after;
}

} // namespace

class TestOwnedTask : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever a step waits on, a frame whose owner went is released where it waits once the
    // step ends, and never runs on; while the owner lives it runs to its end.
    void stepsNeverResumeIntoAGoneOwner_data()
    {
        QTest::addColumn<int>("stepNumber");
        QTest::addColumn<bool>("ownerGoes");
        const std::pair<const char*, Step> steps[] = {
            { "signal", Step::Signal },
            { "timer", Step::Timer },
            { "network reply", Step::Reply },
            { "nested task", Step::NestedTask },
            { "nested owned task", Step::NestedOwned },
        };
        for (const auto& [name, step] : steps) {
            QTest::addRow("%s, owner stays", name) << int(step) << false;
            QTest::addRow("%s, owner goes", name) << int(step) << true;
        }
    }
    void stepsNeverResumeIntoAGoneOwner()
    {
        QFETCH(int, stepNumber);
        const auto step = Step(stepNumber);
        QFETCH(bool, ownerGoes);
        test::LogCapture log;
        Trace trace;
        Gate gate;
        Helper helper;
        SilentServer server;
        QNetworkAccessManager network;
        auto page = std::make_unique<Page>();
        spawn(page->wait(step, &trace, &gate, &network, server.url(), &helper),
            QStringLiteral("[测试]"));
        QCOMPARE(trace.released, 0);
        if (step == Step::Reply) {
            QTRY_VERIFY(server.connected());
        }
        if (ownerGoes) {
            page.reset();
        }
        Q_EMIT gate.open();
        server.answer();
        const int heldLocals = step == Step::NestedOwned ? 2 : 1;
        QTRY_COMPARE(trace.released, heldLocals);
        QCOMPARE(trace.after, ownerGoes ? 0 : 1);
        QCOMPARE(trace.ownerGoneSeen, 0);
        if (!ownerGoes && step == Step::NestedOwned) {
            QCOMPARE(trace.value, 42);
        }
        if (!ownerGoes && step == Step::NestedTask) {
            QCOMPARE(trace.value, 7);
        }
        QCOMPARE(log.lines(), QStringList());
    }

    // A step that fails after the owner went is logged, with the owner's absence said, and
    // nothing is thrown into the event loop; while the owner lives the failure is the task's.
    void failureOfTheLastStepIsLogged_data()
    {
        QTest::addColumn<bool>("ownerGoes");
        QTest::addColumn<QString>("line");
        QTest::newRow("owner stays") << false << "[测试] 加载失败：boom";
        QTest::newRow("owner goes") << true << "[测试] 加载失败（所属对象已销毁）：boom";
    }
    void failureOfTheLastStepIsLogged()
    {
        QFETCH(bool, ownerGoes);
        QFETCH(QString, line);
        test::LogCapture log;
        Gate gate;
        auto page = std::make_unique<Page>();
        spawn(page->failLate(&gate), QStringLiteral("[测试]"), QStringLiteral("加载失败"));
        if (ownerGoes) {
            page.reset();
        }
        Q_EMIT gate.open();
        QTRY_COMPARE(log.lines(), QStringList { line });
    }

    // Work of another object that goes first ends its awaiter's wait with OwnerGone; the
    // awaiter's own owner still lives, so it goes on, and an OwnerGone it lets through is no
    // failure.
    void awaitedWorkWhoseOwnerWentThrowsOwnerGone()
    {
        test::LogCapture log;
        Trace trace;
        Gate gate;
        auto helper = std::make_unique<Helper>();
        Page page;
        spawn(page.wait(Step::NestedOwned, &trace, &gate, nullptr, {}, helper.get()),
            QStringLiteral("[测试]"));
        helper.reset();
        Q_EMIT gate.open();
        QTRY_COMPARE(trace.after, 1);
        QCOMPARE(trace.ownerGoneSeen, 1);
        QCOMPARE(trace.released, 2);
        QCOMPARE(trace.value, 0);

        // Not caught, it ends a plain task quietly: nothing failed.
        auto other = std::make_unique<Helper>();
        Trace quiet;
        const auto plain = [](Helper* h, Gate* g, Trace* t) -> QCoro::Task<> {
            t->value = co_await h->answer(g, t);
            ++t->after;
        };
        spawn(&page, plain(other.get(), &gate, &quiet), QStringLiteral("[测试]"));
        other.reset();
        Q_EMIT gate.open();
        QTRY_COMPARE(quiet.released, 1);
        QCOMPARE(quiet.after, 0);
        QCOMPARE(log.lines(), QStringList());
    }

    // Values come back through nested owned tasks, and a task can be awaited from plain
    // QCoro code too.
    void valuesFlowThroughNestedTasks()
    {
        Trace trace;
        Page page;
        spawn(page.sum(&trace), QStringLiteral("[测试]"));
        QTRY_COMPARE(trace.after, 1);
        QCOMPARE(trace.value, 14);
        auto outer = [](Page* owner) -> QCoro::Task<int> { co_return co_await owner->twice(5); };
        QCOMPARE(QCoro::waitFor(outer(&page)), 10);
    }

    // A free function or a lambda names its owner as its first parameter; a task never
    // started or spawned never runs, and its frame is released with it.
    void ownerAsFirstParameter()
    {
        Gate gate;
        Trace trace;
        auto owner = std::make_unique<QObject>();
        spawn(countWhenOpen(owner.get(), &gate, &trace), QStringLiteral("[测试]"));
        auto lambda = [](QObject*, Gate* g, Trace* t) -> OwnedTask<> {
            const Held held(*t);
            co_await qCoro(g, &Gate::open);
            ++t->after;
        };
        spawn(lambda(owner.get(), &gate, &trace), QStringLiteral("[测试]"));
        {
            Trace unused;
            const OwnedTask<> dropped = countWhenOpen(owner.get(), &gate, &unused);
            Q_UNUSED(dropped);
            QCOMPARE(unused.released, 0); // a frame not started holds no locals yet
        }
        owner.reset();
        Q_EMIT gate.open();
        QTRY_COMPARE(trace.released, 2);
        QCOMPARE(trace.after, 0);
    }
};

VT_TEST_GUILESS_MAIN(TestOwnedTask)
#include "test_owned_task.moc"
