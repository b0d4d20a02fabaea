// A reply awaited under its time limits, against the loopback backend on a manual clock: a
// server that never answers meets the limit, bytes that keep moving restart it until the
// deadline, the handlers and the reply end with the wait, and a manager going first ends it.
#include "core/net/limited_reply.h"
#include "core/net/network_access.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "test_env.h"
#include "test_main.h"
#include "waits.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <memory>
#include <optional>

using namespace vt;
using namespace vt::test;

namespace {

constexpr qint64 kLimitMs = 1000;
constexpr qint64 kDeadlineMs = 3000;

struct Outcome {
    bool finished = false;
    bool timedOut = false;
    bool overDeadline = false;
    bool moved = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
};

// Awaits `reply` with a limit restarted by the body's bytes and a deadline; what the wait saw
// lands in `out`. `handled` counts the body handler's calls; `seen` is the reply.
QCoro::Task<> awaitLimited(QNetworkReply* reply, Clock& clock, std::optional<Outcome>* out,
    int* handled, QPointer<QNetworkReply>* seen)
{
    Outcome o;
    LimitedReply limited(reply, clock);
    *seen = reply;
    limited.limit(kLimitMs);
    limited.deadline(kDeadlineMs);
    limited.restartOn(&QIODevice::readyRead, kLimitMs);
    limited.whileWaiting(&QIODevice::readyRead, [&o, handled, reply] {
        ++*handled;
        o.body += reply->readAll();
    });
    o.finished = co_await limited.finished();
    o.timedOut = limited.timedOut();
    o.overDeadline = limited.overDeadline();
    o.moved = limited.moved();
    if (QNetworkReply* r = limited.reply()) {
        o.error = r->error();
        o.body += r->readAll();
    }
    *out = o;
}

} // namespace

class TestLimitedReply : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        vt::test::isolateStorage();
        QVERIFY(m_backend.start());
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
        m_network = std::make_unique<NetworkAccess>();
    }

    void init()
    {
        m_backend.clearScripts();
        m_backend.clearRequests();
        m_clock = std::make_unique<ManualClock>();
        m_outcome.reset();
        m_handled = 0;
        m_reply.clear();
    }

    // A whole answer: no limit met, the body through the handler, and the reply goes with
    // the wait's frame; the handler hears nothing after the wait.
    void answerInTime()
    {
        ScriptedReply ok;
        ok.body = "whole body";
        m_backend.setReply(kPath, ok);
        start(m_network->manager());
        QTRY_VERIFY(m_outcome.has_value());
        QVERIFY(m_outcome->finished);
        QVERIFY(!m_outcome->timedOut && !m_outcome->overDeadline);
        QCOMPARE(m_outcome->error, QNetworkReply::NoError);
        QCOMPARE(m_outcome->body, QByteArray("whole body"));
        const int handled = m_handled;
        if (m_reply) {
            Q_EMIT m_reply->readyRead();
        }
        QCOMPARE(m_handled, handled);
        drainEvents();
        QVERIFY(!m_reply);
        QCOMPARE(m_clock->activeTimers(), 0);
    }

    // Nothing comes: the limit from the start aborts the reply, not a moment before.
    void silentServerMeetsTheLimit()
    {
        ScriptedReply late;
        late.body = "late";
        late.delayMs = 60'000;
        m_backend.setReply(kPath, late);
        start(m_network->manager());
        QTRY_COMPARE(m_backend.requestsTo(kPath).size(), 1);
        m_clock->advance(kLimitMs - 1);
        negativeCheckPause(20);
        QVERIFY(!m_outcome);
        m_clock->advance(1);
        QTRY_VERIFY(m_outcome.has_value());
        QVERIFY(m_outcome->finished && m_outcome->timedOut && !m_outcome->moved);
        QVERIFY(!m_outcome->overDeadline);
        QCOMPARE(m_outcome->error, QNetworkReply::OperationCanceledError);
    }

    // A body that keeps trickling restarts the limit each time bytes come, past the limit
    // in all, until the deadline ends it.
    void tricklingBodyEndsAtTheDeadline()
    {
        ScriptedReply slow;
        slow.body = QByteArray(10'000, 'x');
        slow.contentType = "text/plain";
        slow.trickleMs = 5;
        m_backend.setReply(kPath, slow);
        start(m_network->manager());
        qint64 passed = 0;
        while (!m_outcome && passed < kDeadlineMs) {
            const int handled = m_handled;
            QTRY_VERIFY(m_outcome || m_handled > handled);
            m_clock->advance(kLimitMs / 2);
            passed += kLimitMs / 2;
        }
        QTRY_VERIFY(m_outcome.has_value());
        QCOMPARE(passed, kDeadlineMs);
        QVERIFY(m_outcome->overDeadline && !m_outcome->timedOut && m_outcome->moved);
        QVERIFY(!m_outcome->body.isEmpty());
    }

    // The manager going takes the reply along: the wait ends unfinished.
    void managerGoesFirst()
    {
        ScriptedReply late;
        late.delayMs = 60'000;
        m_backend.setReply(kPath, late);
        auto network = std::make_unique<NetworkAccess>();
        start(network->manager());
        QTRY_COMPARE(m_backend.requestsTo(kPath).size(), 1);
        network.reset();
        QTRY_VERIFY(m_outcome.has_value());
        QVERIFY(!m_outcome->finished && !m_outcome->timedOut);
    }

private:
    void start(QNetworkAccessManager& manager)
    {
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(m_backend.apiBase() + kPath)));
        awaitLimited(reply, *m_clock, &m_outcome, &m_handled, &m_reply);
    }

    inline static const QString kPath = QStringLiteral("/limited");
    LoopbackBackend m_backend;
    std::unique_ptr<NetworkAccess> m_network;
    std::unique_ptr<ManualClock> m_clock;
    std::optional<Outcome> m_outcome;
    int m_handled = 0;
    QPointer<QNetworkReply> m_reply;
};

VT_TEST_GUILESS_MAIN(TestLimitedReply)
#include "test_limited_reply.moc"
