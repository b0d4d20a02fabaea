/*
 * Runs the WebSocket client, and the service built on it, against a loopback backend, with
 * protocol time moved by hand. Tests connect, then push frames, refuse handshakes or cut the
 * connection from the backend side, and read the outcome from the client's status, the frames the
 * backend received and the captured log. Network traffic still takes real time, so a test waits
 * for an event to arrive before it advances the clock; otherwise the event would be handled at the
 * wrong protocol time. That something did not happen is checked after a short real pause.
 * Reconnect delays vary, so they are read back from the log.
 */
#include "await.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/ws/ws_client.h"
#include "core/ws/ws_service.h"
#include "log_capture.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "prefs.h"
#include "test_main.h"
#include "waits.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace vt;
using vt::test::LoopbackBackend;

namespace {

QJsonObject typeFrame(const char* type)
{
    return QJsonObject { { QStringLiteral("type"), QString::fromLatin1(type) } };
}

// The delay of the n-th reconnect announced in the log, or -1.
qint64 announcedDelay(const vt::test::LogCapture& log, int n)
{
    // Depends on the exact wording of the client's log line: the first group is the delay, the
    // second the attempt number. For example "[WS] 1127ms 后进行第 1 次重连" gives 1127 for n = 1. If the
    // wording changes, nothing matches and the result stays -1.
    static const QRegularExpression re(QStringLiteral("\\[WS\\] (\\d+)ms 后进行第 (\\d+) 次重连"));
    qint64 delay = -1;
    // The loop does not stop at a match, so the latest line for attempt n wins. A successful
    // connect starts the numbering again, so a log that spans two losses can hold the same n
    // twice.
    for (const auto& line : log.lines()) {
        const auto m = re.match(line);
        if (m.hasMatch() && m.captured(2).toInt() == n) {
            delay = m.captured(1).toLongLong();
        }
    }
    return delay;
}

} // namespace

// The backend and the preferences live for the whole run, while the clock, client and service are
// rebuilt for each test. What a test leaves in the long-lived part has to be undone by init() or
// by the next test itself.
class TestWsClient : public QObject {
    Q_OBJECT
private:
    LoopbackBackend m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<CredentialStore> m_prefs;
    // Points into m_prefs, which owns the store; set once in initTestCase() and valid as long as
    // m_prefs is.
    CredentialStore* m_store = nullptr;
    // The client is built on the clock and the service on the client, so the three are declared in
    // that order and members destroyed in reverse never outlive what they were built on.
    std::unique_ptr<vt::test::ManualClock> m_clock;
    std::unique_ptr<WsClient> m_client;
    std::unique_ptr<WsService> m_service;

    [[nodiscard]] QString status() const { return wsStatusName(m_client->status()); }
    // Counts over all connections since init() cleared the frames, so frames sent before a
    // reconnect are included. A frame without a type counts as the empty string.
    [[nodiscard]] int framesOfType(const QString& type) const
    {
        int n = 0;
        for (const auto& [conn, frame] : m_backend.receivedFrames()) {
            n += frame.value(QStringLiteral("type")).toString() == type ? 1 : 0;
        }
        return n;
    }
    // Waits for both ends: the client's status and the backend's list of connections are updated
    // separately, and callers go on to use connections().value(0).
    void connectAndWait()
    {
        auto task = m_client->connect();
        QTRY_COMPARE(status(), QStringLiteral("connected"));
        QTRY_COMPARE(m_backend.connections().size(), 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_backend.start());
        // Set before init() builds the first client, so the variable is in place before any wss
        // connection is tried.
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
        m_prefs = vt::test::openPrefs(m_dir.filePath(QStringLiteral("prefs.ini")));
        m_store = m_prefs.get();
    }

    void init()
    {
        // Clears what the previous test left on the shared backend. Every switch a test may flip
        // is set back here, so a test that ends early on a failed check cannot change the next
        // one.
        m_backend.dropAllConnections();
        m_backend.clearFrames();
        m_backend.sendInitOnConnect = true;
        m_backend.answerPings = true;
        m_backend.refuseWebSockets = false;
        m_backend.holdWebSocketHandshake = false;
        m_clock = std::make_unique<vt::test::ManualClock>();
        m_client = std::make_unique<WsClient>(m_backend.wssUrl(), *m_clock);
        m_service = std::make_unique<WsService>(*m_client, *m_store);
        // Dropped connections disappear only once the event loop has run. Without this wait a test
        // could take an old connection for its own in connections().value(0), or count one too
        // many.
        QTRY_VERIFY(m_backend.connections().isEmpty());
    }

    // Takes down the service before the client it uses, and the client before its clock.
    void cleanup()
    {
        m_service.reset();
        m_client.reset();
        m_clock.reset();
    }

    void initStoresClientId()
    {
        // The store outlives each test, so an id saved earlier is removed first; otherwise the
        // check of the stored id could pass without this test saving anything.
        vt::test::await(m_store->remove(QStringLiteral("client_id")));
        QString announced;
        m_service->setOnClientId([&announced](const QString& id) { announced = id; });
        // Keeps the backend from sending its own id, so the 12345 pushed below is the only one
        // that can be announced.
        m_backend.sendInitOnConnect = false;
        m_service->start();
        m_service->start(); // a second start connects once
        QTRY_COMPARE(status(), QStringLiteral("connected"));
        QVERIFY(m_service->isConnected());
        const int conn = m_backend.connections().value(0);
        // The id goes out as a JSON number and must come back as the string "12345" from the
        // callback, the store and the service alike.
        m_backend.push(QJsonObject { { QStringLiteral("type"), QStringLiteral("init") },
                           { QStringLiteral("client_id"), 12345 } },
            conn);
        QTRY_COMPARE(announced, QStringLiteral("12345"));
        QCOMPARE(m_store->clientId().value_or(QString()), QStringLiteral("12345"));
        QCOMPARE(m_service->clientId().value_or(QString()), QStringLiteral("12345"));
        QCOMPARE(m_backend.handshakeCount() > 0, true);
        // Two calls of start() must still leave a single connection.
        QCOMPARE(m_backend.connections().size(), 1);

        // An empty id changes nothing.
        m_backend.push(QJsonObject { { QStringLiteral("type"), QStringLiteral("init") } }, conn);
        vt::test::negativeCheckPause(30); // proves the empty id is ignored
        QCOMPARE(m_service->clientId().value_or(QString()), QStringLiteral("12345"));

        vt::test::await(m_service->stop());
        // Stopping makes the service forget its id, so a stopped service does not report the id of
        // a connection that is gone.
        QVERIFY(!m_service->clientId());
    }

    // The server sends "init" right after the handshake answer, often in the same read; it
    // must not be lost while the client wires the new channel.
    void initSentWithHandshakeIsKept()
    {
        vt::test::await(m_store->remove(QStringLiteral("client_id")));
        QString announced;
        // The callback is set before start(), since the id may arrive as soon as the handshake is
        // done.
        m_service->setOnClientId([&announced](const QString& id) { announced = id; });
        m_backend.sendInitOnConnect = true;
        m_service->start();
        QTRY_COMPARE(status(), QStringLiteral("connected"));
        const int conn = m_backend.connections().value(0);
        // The backend derives the id from the connection's number, so the expected value can be
        // computed and belongs to this very connection.
        QTRY_COMPARE(announced, vt::test::LoopbackBackend::clientIdFor(conn));
        vt::test::await(m_service->stop());
    }

    void pingsEvery25sAndAnswersServerPing()
    {
        m_service->start();
        QTRY_COMPARE(status(), QStringLiteral("connected"));
        // Stops 1 ms short of the interval, then takes the last step, so a ping that is early
        // fails as surely as one that is late: none at 24,999 ms, the first at 25,000 ms, the
        // second at 50,000 ms.
        m_clock->advance(24'999);
        vt::test::negativeCheckPause(30); // proves no ping before its time
        QCOMPARE(framesOfType(QStringLiteral("ping")), 0);
        m_clock->advance(1);
        QTRY_COMPARE(framesOfType(QStringLiteral("ping")), 1);
        m_clock->advance(25'000);
        QTRY_COMPARE(framesOfType(QStringLiteral("ping")), 2);

        // The clock stands still from here on, so the pong must be a direct answer to the server's
        // ping and not the work of a timer.
        m_backend.push(typeFrame("ping"));
        QTRY_COMPARE(framesOfType(QStringLiteral("pong")), 1);
    }

    // Minutes of protocol on the manual clock: pings keep a quiet link open as long as the
    // server answers them.
    void answeredPingsKeepTheLinkForMinutes()
    {
        connectAndWait();
        // Compared again at the end: a link that was lost and restored would also read
        // "connected", but would have raised the count.
        const int handshakes = m_backend.handshakeCount();
        int pongs = 0;
        // Context of the connection below. Declared after pongs, it is destroyed first, which cuts
        // the connection before the captured counter goes away.
        QObject counter;
        connect(m_client.get(), &WsClient::eventReceived, &counter,
            [&pongs](const WsEvent& e) { pongs += e.type == u"pong" ? 1 : 0; });
        // 24 rounds of 25 s make 600 s, far beyond the 70 s of silence that would force a
        // reconnect.
        for (int i = 0; i < 24; ++i) { // ten minutes
            const int before = framesOfType(QStringLiteral("ping"));
            m_clock->advance(25'000);
            QTRY_COMPARE(framesOfType(QStringLiteral("ping")), before + 1);
            QTRY_COMPARE(pongs, i + 1); // the pong is back before the clock moves on
        }
        QCOMPARE(status(), QStringLiteral("connected"));
        QCOMPARE(m_backend.handshakeCount(), handshakes);
    }

    void silenceForcesReconnect_data()
    {
        QTest::addColumn<qint64>("lastFrameAt"); // after connect
        QTest::addColumn<bool>("reconnects"); // at the tick of 75 s
        // The last frame comes at 4 s or 6 s, so at the 75 s tick the link has been quiet for 71 s
        // or 69 s, one second to either side of the 70 s limit.
        QTest::newRow("71 s quiet") << 4'000LL << true;
        QTest::newRow("69 s quiet") << 6'000LL << false;
    }
    void silenceForcesReconnect()
    {
        QFETCH(qint64, lastFrameAt);
        QFETCH(bool, reconnects);
        // With pongs and the initial frame switched off, the frame pushed below is the only one to
        // arrive, so it alone decides when the silence begins.
        m_backend.answerPings = false;
        m_backend.sendInitOnConnect = false;
        connectAndWait();
        int received = 0;
        connect(m_client.get(), &WsClient::eventReceived, this, [&received] { ++received; });
        m_clock->advance(lastFrameAt);
        m_backend.push(typeFrame("presence"));
        // The frame must be handled while the clock still stands at lastFrameAt; if the clock
        // moved first, the silence would be counted from a later time.
        QTRY_COMPARE(received, 1);
        vt::test::LogCapture log;
        // Brings the clock to 74,999 ms after the connect whatever lastFrameAt is: 4,000 + 70,999
        // or 6,000 + 68,999. The ticks at 25 s and 50 s fall within this one jump.
        m_clock->advance(75'000 - lastFrameAt - 1);
        vt::test::negativeCheckPause(30); // proves no third ping before its time
        QCOMPARE(framesOfType(QStringLiteral("ping")), 2); // at 25 s and 50 s
        m_clock->advance(1); // the tick at 75 s
        vt::test::negativeCheckPause(30); // proves no reconnect while frames came
        QCOMPARE(
            log.count(QStringLiteral("[WS] 心跳超时（70s 无报文），强制重连")), reconnects ? 1 : 0);
        if (reconnects) {
            QCOMPARE(status(), QStringLiteral("reconnecting"));
            // The tick that finds the link dead reconnects instead of sending a third ping.
            QCOMPARE(framesOfType(QStringLiteral("ping")), 2);
            const qint64 delay = announcedDelay(log, 1);
            // The first step waits 1000 ms plus a varying part below 300 ms.
            QVERIFY(delay >= 1000 && delay <= 1299);
            m_clock->advance(delay);
            QTRY_COMPARE(status(), QStringLiteral("connected"));
        } else {
            QTRY_COMPARE(framesOfType(QStringLiteral("ping")), 3);
            QCOMPARE(status(), QStringLiteral("connected"));
        }
    }

    void refusedConnectsBackOff()
    {
        m_backend.refuseWebSockets = true;
        vt::test::LogCapture log;
        auto task = m_client->connect();
        // The wait doubles with each failure, and a varying part below 300 ms is added: the third
        // reconnect, for example, comes after 4000 to 4299 ms.
        const qint64 bases[] = { 1000, 2000, 4000, 8000 };
        for (int n = 1; n <= 4; ++n) {
            QTRY_VERIFY(announcedDelay(log, n) >= 0);
            QCOMPARE(status(), QStringLiteral("reconnecting"));
            const qint64 delay = announcedDelay(log, n);
            QVERIFY2(delay >= bases[n - 1] && delay < bases[n - 1] + 300,
                qPrintable(QString::number(delay)));
            const int handshakes = m_backend.handshakeCount();
            m_clock->advance(delay - 1);
            vt::test::negativeCheckPause(30); // proves no attempt before its time
            QCOMPARE(m_backend.handshakeCount(), handshakes); // not before its time
            // The backend gives in just before the fourth reconnect, so that attempt is the one
            // that succeeds.
            if (n == 4) {
                m_backend.refuseWebSockets = false;
            }
            m_clock->advance(1);
            // Refused attempts are counted too, so each round must add exactly one.
            QTRY_COMPARE(m_backend.handshakeCount(), handshakes + 1);
        }
        QTRY_COMPARE(status(), QStringLiteral("connected"));
        QCOMPARE(m_client->attempts(), 0);
        // Four failures: the first connect and reconnects 1 to 3.
        QVERIFY(log.count(QStringLiteral("[WS] 连接失败：")) >= 4);

        // A success resets the schedule: the next loss waits about 1 s again.
        log.clear();
        // The log was cleared just before, as the old line for attempt 1 would otherwise satisfy
        // the wait below at once.
        m_backend.closeConnection(m_backend.connections().value(0));
        QTRY_VERIFY(announcedDelay(log, 1) >= 0);
        QVERIFY(announcedDelay(log, 1) < 1300);
    }

    // A dropped connection reports both an error and the end of the stream: still one loss,
    // one attempt, one log line, and the first step's delay.
    void oneLossIsOneAttempt_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("aborted TCP connection") << true;
        QTest::newRow("close frame") << false;
    }
    void oneLossIsOneAttempt()
    {
        QFETCH(bool, abort);
        connectAndWait();
        vt::test::LogCapture log;
        m_backend.closeConnection(m_backend.connections().value(0), abort);
        QTRY_COMPARE(status(), QStringLiteral("reconnecting"));
        vt::test::negativeCheckPause(30); // the second signal of the same loss, when there is one
        QCOMPARE(m_client->attempts(), 1);
        QCOMPARE(log.count(QStringLiteral("次重连")), 1);
        // At most one and not exactly one, because a loss may also come without an error.
        QVERIFY(log.count(QStringLiteral("[WS] 连接出错：")) <= 1);
        const qint64 delay = announcedDelay(log, 1);
        QVERIFY2(delay >= 1000 && delay < 1300, qPrintable(QString::number(delay)));
        const int handshakes = m_backend.handshakeCount();
        m_clock->advance(delay);
        QTRY_COMPARE(status(), QStringLiteral("connected"));
        QCOMPARE(m_backend.handshakeCount(), handshakes + 1);
        // The count of attempts goes back to 0 once the connection stands again.
        QCOMPARE(m_client->attempts(), 0);
    }

    // A frame far beyond any real one closes the connection with 1009 ("too big") and a
    // reconnect follows; junk under the limit is logged as a short excerpt only.
    void oversizedFrameClosesWithTooBig()
    {
        connectAndWait();
        const int conn = m_backend.connections().value(0);
        int received = 0;
        connect(m_client.get(), &WsClient::eventReceived, this, [&received] { ++received; });
        vt::test::LogCapture log;
        // 1 MiB of junk is still within the limit: it is logged as unreadable and the connection
        // stays up.
        m_backend.pushText(QByteArray(1 << 20, 'j'), conn);
        QTRY_COMPARE(log.count(QStringLiteral("[WS] 无法解析的报文：")), 1);
        QCOMPARE(status(), QStringLiteral("connected"));

        // One byte over the limit, the smallest frame that must close the connection.
        m_backend.pushText(QByteArray(WsClient::kMaxIncomingBytes + 1, 'x'), conn);
        // A frame this large takes a while to transfer, hence a longer wait than the default 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.closeCodeOf(conn), 1009, 20'000);
        QTRY_COMPARE(status(), QStringLiteral("reconnecting"));
        vt::test::negativeCheckPause(30); // proves the same loss is counted once
        QCOMPARE(m_client->attempts(), 1);
        QCOMPARE(log.count(QStringLiteral("次重连")), 1);
        QCOMPARE(log.count(QStringLiteral("[WS] 报文过大，连接已关闭（1009）")), 1);
        // Neither the junk nor the oversized frame may surface as an event.
        QCOMPARE(received, 0);
        // Even a frame of 1 MiB must leave only a short line in the log; the failure message is
        // cut as well, so it cannot flood the output.
        for (const QString& line : log.lines()) {
            QVERIFY2(line.size() < 200, qPrintable(line.left(200)));
        }
        m_clock->advance(announcedDelay(log, 1));
        QTRY_COMPARE(status(), QStringLiteral("connected"));
    }

    void closeWhileReconnectingStaysClosed()
    {
        m_backend.refuseWebSockets = true;
        auto task = m_client->connect();
        QTRY_COMPARE(status(), QStringLiteral("reconnecting"));
        const int handshakes = m_backend.handshakeCount();
        // Without a connection send() returns false; the frame is not kept for later.
        QVERIFY(!m_client->send(typeFrame("ping")));
        vt::test::await(m_client->close());
        QCOMPARE(status(), QStringLiteral("closed"));
        // The pending reconnect was due within 1.3 s, so after two minutes it would have fired if
        // close() had left it armed.
        m_clock->advance(120'000);
        vt::test::negativeCheckPause(30); // proves a closed client never comes back
        QCOMPARE(m_backend.handshakeCount(), handshakes);
        QCOMPARE(status(), QStringLiteral("closed"));
    }

    void stopSendsCloseAndStaysStopped()
    {
        m_service->start();
        QTRY_COMPARE(status(), QStringLiteral("connected"));
        QTRY_COMPARE(m_backend.connections().size(), 1);
        // Listens only once the connection is up, so the list can hold nothing but what stop()
        // itself causes.
        QList<WsStatus> relayed;
        connect(m_service.get(), &WsService::statusChanged, this,
            [&relayed](WsStatus s) { relayed << s; });
        vt::test::await(m_service->stop());
        QCOMPARE(status(), QStringLiteral("closed"));
        QVERIFY(relayed.isEmpty()); // the closing status of a stop is not relayed
        // Before the connection ends the server is told by a frame of type "close", which is
        // recorded like any other frame.
        QTRY_COMPARE(framesOfType(QStringLiteral("close")), 1);
        QTRY_VERIFY(m_backend.connections().isEmpty());
        const int handshakes = m_backend.handshakeCount();
        m_clock->advance(120'000);
        vt::test::negativeCheckPause(30); // proves a closed client never comes back
        QCOMPARE(m_backend.handshakeCount(), handshakes);

        // restart() connects again.
        vt::test::await(m_service->restart());
        QTRY_COMPARE(status(), QStringLiteral("connected"));
    }

    void stopDuringConnectStaysStopped()
    {
        m_backend.holdWebSocketHandshake = true;
        const int before = m_backend.handshakeCount();
        m_service->start();
        // The backend counts a handshake when the request arrives, even while it holds back the
        // answer. This wait makes sure that stop() hits a connect already under way.
        QTRY_COMPARE(m_backend.handshakeCount(), before + 1);
        QCOMPARE(status(), QStringLiteral("connecting"));
        vt::test::await(m_service->stop());
        QCOMPARE(status(), QStringLiteral("closed"));
        // The backend answers again, so a stray second attempt would get through and show up in
        // the checks below.
        m_backend.holdWebSocketHandshake = false;
        m_clock->advance(60'000);
        vt::test::negativeCheckPause(30); // proves no second attempt
        QCOMPARE(status(), QStringLiteral("closed"));
        QCOMPARE(m_backend.handshakeCount(), before + 1);
        QVERIFY(m_backend.connections().isEmpty());
    }

    // A connect that is overtaken by close() and a newer connect leaves one live channel.
    void overtakenConnectIsClosed()
    {
        // The event loop does not run between these three calls, so the first connect cannot have
        // finished when close() and the second connect overtake it.
        auto first = m_client->connect();
        auto closing = m_client->close();
        auto second = m_client->connect();
        QTRY_COMPARE(status(), QStringLiteral("connected"));
        vt::test::negativeCheckPause(30); // proves the superseded channel stays shut
        QTRY_COMPARE(m_backend.connections().size(), 1);
        // Sending shows that the channel left over is the one the client really uses, not just one
        // the backend still lists.
        QVERIFY(m_client->send(typeFrame("hello")));
        QTRY_COMPARE(framesOfType(QStringLiteral("hello")), 1);
    }

    void hangingConnectAbandonedAfter15s()
    {
        m_backend.holdWebSocketHandshake = true;
        vt::test::LogCapture log;
        const int before = m_backend.handshakeCount();
        auto task = m_client->connect();
        QTRY_COMPARE(m_backend.handshakeCount(), before + 1);
        m_clock->advance(WsClient::kConnectTimeoutMs - 1);
        vt::test::negativeCheckPause(30); // proves no timeout before its time
        QCOMPARE(status(), QStringLiteral("connecting"));
        // Lifted before the timeout strikes, so that the reconnect after it can succeed.
        m_backend.holdWebSocketHandshake = false;
        m_clock->advance(1);
        QTRY_COMPARE(status(), QStringLiteral("reconnecting"));
        // A timeout counts as one failed connect and is followed by the ordinary first delay of
        // 1000 to 1299 ms.
        QCOMPARE(log.count(QStringLiteral("[WS] 连接失败：")), 1);
        const qint64 delay = announcedDelay(log, 1);
        QVERIFY(delay >= 1000 && delay < 1300);
        m_clock->advance(delay);
        QTRY_COMPARE(status(), QStringLiteral("connected"));
    }

    void sendWhileDownDropsAndLogsOnlyType()
    {
        // Captures from before the first send until after the close, so the search for the token
        // covers a dropped send as well as a delivered one.
        vt::test::LogCapture log;
        QVERIFY(!m_client->send(QJsonObject { { QStringLiteral("type"), QStringLiteral("bindUid") },
            { QStringLiteral("token"), QStringLiteral("secret-token-xyz") } }));
        QCOMPARE(log.count(QStringLiteral("[WS] 未连接，丢弃发送：bindUid")), 1);

        connectAndWait();
        QVERIFY(m_client->send(QJsonObject { { QStringLiteral("type"), QStringLiteral("bindUid") },
            { QStringLiteral("token"), QStringLiteral("secret-token-xyz") } }));
        QTRY_COMPARE(framesOfType(QStringLiteral("bindUid")), 1);
        vt::test::await(m_client->close());
        for (const auto& line : log.lines()) {
            QVERIFY2(!line.contains(QStringLiteral("secret-token-xyz")), qPrintable(line));
        }
    }

    void eventsReachTheirHandlers()
    {
        QStringList seen;
        m_service->router().registerSync(QStringLiteral("chat"), [&seen](const WsEvent& e) {
            seen << e.data().value(QStringLiteral("n")).toString();
            // The value is noted before the throw, so both events are seen. The second must still
            // reach the handler: one failure neither removes the handler nor ends the connection.
            if (seen.size() == 1) {
                throw std::runtime_error("first one fails");
            }
        });
        vt::test::LogCapture log;
        m_service->start();
        QTRY_COMPARE(status(), QStringLiteral("connected"));
        m_backend.pushText("not json at all");
        // Valid JSON, but an array and not an object, so it counts as unreadable and the "chat"
        // inside it must not reach the handler.
        m_backend.pushText(R"([{"type":"chat"}])");
        m_backend.push(QJsonObject { { QStringLiteral("type"), QStringLiteral("chat") },
            { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("n"), QStringLiteral("1") } } } });
        m_backend.push(QJsonObject { { QStringLiteral("type"), QStringLiteral("chat") },
            { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("n"), QStringLiteral("2") } } } });
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen, (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
        // Size and the first characters only.
        QCOMPARE(
            log.count(QStringLiteral("[WS] 无法解析的报文：15 字符，开头：not json at all")), 1);
        // The message has 17 characters and the excerpt keeps 16, so only the closing bracket
        // gives way to the ellipsis. The 15 characters of the message before it fit whole and get
        // none.
        QCOMPARE(
            log.count(QStringLiteral("[WS] 无法解析的报文：17 字符，开头：[{\"type\":\"chat\"}…")),
            1);
        QCOMPARE(log.count(QStringLiteral("[WS] 处理事件 chat 失败：first one fails")), 1);
        // Logged once: neither the unreadable messages nor the failing handler led to a reconnect.
        QCOMPARE(log.count(QStringLiteral("[WS] 状态：WsStatus.connected")), 1);
    }
};

VT_TEST_GUILESS_MAIN(TestWsClient)
#include "test_ws_client.moc"
