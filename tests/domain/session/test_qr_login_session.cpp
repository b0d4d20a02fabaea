#include "composition/services/services.h"
#include "session_fixture.h"
#include "test_main.h"

#include "core/net/api_exception.h"
#include "demo_backend.h"
#include "domain/session/qr_login_session.h"
#include "log_capture.h"
#include "waits.h"

#include <QtTest>

#include <QCoroSignal>
#include <QPointer>
#include <QWebSocket>

using namespace vt;
using namespace vt::test;

namespace {

const QString kCodeBase = QStringLiteral("https://im.example/scan/qrLogin/");

bool isCodeRequest(const QJsonObject& frame)
{
    return frame.value(u"type").toString() == u"pong"_qs && frame.value(u"isQrLogin").toBool();
}

// The confirmed payloads handed on, with a gate the test may hold closed and a failure it
// may ask for.
class TokenSink : public QObject {
    Q_OBJECT
public:
    QList<QJsonObject> payloads;
    bool hold = false;
    bool fail = false;

    QrLoginSession::TokenHandler handler()
    {
        return [this](QJsonObject payload) { return take(std::move(payload)); };
    }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<> take(QJsonObject payload)
    {
        payloads << payload;
        if (hold) {
            co_await qCoro(this, &TokenSink::released);
        }
        if (fail) {
            throw UnknownApiException(
                u"扫码登录推送里缺少 authToken / userInfo，请检查服务端协议"_qs);
        }
    }
};

} // namespace

class TestQrLoginSession : public QObject {
    Q_OBJECT
private:
    LoopbackBackend m_backend;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<TokenSink> m_sink;
    std::unique_ptr<QrLoginSession> m_qr;
    QPointer<QWebSocket> m_socket; // the client's side of its latest channel

    [[nodiscard]] int codeRequests() const
    {
        int n = 0;
        for (const auto& [conn, frame] : m_backend.receivedFrames()) {
            n += isCodeRequest(frame) ? 1 : 0;
        }
        return n;
    }

    [[nodiscard]] int connection() const { return m_backend.connections().value(0); }

    // The server's "init" on the client's latest channel once it is open: the client answers
    // with a code request. (A channel left from before may still be on the server's list.)
    void initUntilAsked()
    {
        const int before = codeRequests();
        QTRY_VERIFY(m_socket && m_socket->state() == QAbstractSocket::ConnectedState);
        QVERIFY(!m_backend.connections().isEmpty());
        m_backend.push(QJsonObject { { u"type"_qs, u"init"_qs }, { u"client_id"_qs, u"q1"_qs } },
            m_backend.connections().constLast());
        QTRY_VERIFY(codeRequests() > before);
    }

    void showCode(const QString& code)
    {
        m_backend.push(
            QJsonObject { { u"type"_qs, u"codeLoginQr"_qs }, { u"qrurl"_qs, kCodeBase + code } });
        QTRY_COMPARE(m_qr->qrUrl(), kCodeBase + code);
    }

    void pushToken(const QJsonObject& data)
    {
        m_backend.push(QJsonObject { { u"type"_qs, u"tokenLogin"_qs }, { u"data"_qs, data } });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
    }

    void init()
    {
        m_backend.dropAllConnections();
        m_backend.clearFrames();
        m_backend.sendInitOnConnect = false;
        QTRY_VERIFY(m_backend.connections().isEmpty());
        m_clock = std::make_unique<ManualClock>();
        m_sink = std::make_unique<TokenSink>();
        m_qr = std::make_unique<QrLoginSession>(
            m_backend.wssUrl(), *m_clock,
            [this] {
                auto socket = std::make_unique<QWebSocket>();
                m_socket = socket.get();
                return socket;
            },
            m_sink->handler());
    }

    void cleanup()
    {
        m_qr.reset();
        m_sink.reset();
        m_clock.reset();
    }

    void codeShownWithoutReachingTheLog()
    {
        QCOMPARE(m_qr->phase(), QrLoginPhase::connecting);
        LogCapture log;
        m_qr->start();
        m_qr->start(); // one connection
        initUntilAsked();
        showCode(u"secret-code-1"_qs);
        QCOMPARE(m_qr->phase(), QrLoginPhase::waiting);
        QCOMPARE(m_qr->message(), QString());
        QCOMPARE(m_backend.connections().size(), 1);
        QCOMPARE(log.count(u"[扫码登录] 二维码已就绪"_qs), 1);
        QCOMPARE(log.count(u"secret-code-1"_qs), 0);

        // Each "ping" asks again; a new code replaces the shown one, an empty one is ignored.
        const int asked = codeRequests();
        m_backend.push(QJsonObject { { u"type"_qs, u"ping"_qs } });
        QTRY_COMPARE(codeRequests(), asked + 1);
        showCode(u"secret-code-2"_qs);
        m_backend.push(QJsonObject { { u"type"_qs, u"codeLoginQr"_qs }, { u"qrurl"_qs, u""_qs } });
        negativeCheckPause(30); // proves the empty code is ignored
        QCOMPARE(m_qr->qrUrl(), kCodeBase + u"secret-code-2"_qs);
    }

    void firstRequestAfterFiftySecondsWithoutInit()
    {
        m_qr->start();
        QTRY_VERIFY(!m_backend.connections().isEmpty());
        // The client takes the channel: its socket is open on its side too.
        QTRY_VERIFY(m_socket && m_socket->state() == QAbstractSocket::ConnectedState);
        m_clock->advance(QrLoginSession::kRequestIntervalMs - 1);
        negativeCheckPause(30); // proves no request before its time
        QCOMPARE(codeRequests(), 0);
        m_clock->advance(1);
        QTRY_COMPARE(codeRequests(), 1);
    }

    void confirmationSignsInAndCloses()
    {
        m_sink->hold = true;
        m_qr->start();
        initUntilAsked();
        showCode(u"c1"_qs);
        const QJsonObject payload = loginData(u"tok-qr"_qs, u"u1"_qs);
        pushToken(payload);
        QTRY_COMPARE(m_qr->phase(), QrLoginPhase::confirmed);
        QCOMPARE(m_sink->payloads, QList<QJsonObject> { payload });

        // While the session is applied: a second confirmation and a retry do nothing.
        pushToken(payload);
        m_qr->restart();
        negativeCheckPause(50); // proves the second confirmation does nothing
        QCOMPARE(m_sink->payloads.size(), 1);
        QCOMPARE(m_qr->phase(), QrLoginPhase::confirmed);
        QVERIFY(m_qr->hasConnection());

        Q_EMIT m_sink->released();
        QTRY_VERIFY(!m_qr->hasConnection());
        QTRY_VERIFY(m_backend.connections().isEmpty());
        QCOMPARE(m_qr->phase(), QrLoginPhase::confirmed);
        // No code requests after the confirmation.
        const int asked = codeRequests();
        m_clock->advance(QrLoginSession::kRequestIntervalMs * 2);
        negativeCheckPause(30); // proves no request after the confirmation
        QCOMPARE(codeRequests(), asked);
    }

    void emptyConfirmationIgnored()
    {
        m_qr->start();
        initUntilAsked();
        showCode(u"c1"_qs);
        pushToken(QJsonObject {});
        negativeCheckPause(50); // proves the empty confirmation is ignored
        QVERIFY(m_sink->payloads.isEmpty());
        QCOMPARE(m_qr->phase(), QrLoginPhase::waiting);
    }

    void failedApplyShowsTheErrorAndKeepsListening()
    {
        m_sink->fail = true;
        m_qr->start();
        initUntilAsked();
        showCode(u"c1"_qs);
        pushToken(QJsonObject { { u"authToken"_qs, u"t"_qs } });
        QTRY_COMPARE(m_qr->phase(), QrLoginPhase::failed);
        QCOMPARE(m_qr->message(),
            u"UnknownApiException(扫码登录推送里缺少 authToken / userInfo，请检查服务端协议)"_qs);
        QVERIFY(m_qr->hasConnection());
        QVERIFY(!m_qr->isDone());

        // A "ping" asks for a new code, which brings the waiting phase back.
        m_backend.push(QJsonObject { { u"type"_qs, u"ping"_qs } });
        showCode(u"c2"_qs);
        QCOMPARE(m_qr->phase(), QrLoginPhase::waiting);
    }

    void dropFailsThenANewCodeAfterTheReconnect()
    {
        m_qr->start();
        initUntilAsked();
        showCode(u"c1"_qs);
        m_backend.closeConnection(connection(), true);
        QTRY_COMPARE(m_qr->phase(), QrLoginPhase::failed);
        QCOMPARE(m_qr->message(), u"与服务端的连接已断开，正在重连…"_qs);

        // The client reconnects on its own after its backoff; the server's "init" brings a
        // new code.
        QTRY_VERIFY(m_backend.connections().isEmpty());
        m_clock->advance(5000);
        initUntilAsked();
        showCode(u"c2"_qs);
        QCOMPARE(m_qr->phase(), QrLoginPhase::waiting);
    }

    void restartStartsAfresh()
    {
        m_qr->start();
        initUntilAsked();
        showCode(u"c1"_qs);
        m_qr->restart();
        QCOMPARE(m_qr->phase(), QrLoginPhase::connecting);
        QCOMPARE(m_qr->qrUrl(), QString());
        QTRY_COMPARE(m_backend.connections().size(), 1);
        initUntilAsked();
        showCode(u"c3"_qs);
    }

    // End to end: the demo backend's code confirmed by a phone signs the session in.
    void demoBackendConfirmationSignsIn()
    {
        DemoBackend demo(&m_backend);
        QVERIFY(demo.loadDefaultSeed());
        SessionFixture f(m_backend);
        const std::unique_ptr<QrLoginSession> made(newQrLoginSession(*f.container));
        QrLoginSession& qr = *made;
        qr.start();
        QTRY_VERIFY(!m_backend.connections().isEmpty());
        // The demo answers a code request with a code.
        m_backend.push(QJsonObject { { u"type"_qs, u"ping"_qs } });
        QTRY_VERIFY(!demo.pendingQrCodes().isEmpty());
        QTRY_COMPARE(qr.phase(), QrLoginPhase::waiting);
        const QString code = demo.pendingQrCodes().value(0);
        QVERIFY(qr.qrUrl().endsWith(code));

        QVERIFY(demo.confirmQr(code, u"alice"_qs));
        QTRY_VERIFY(f.session().signedIn());
        QCOMPARE(f.session().userId(), demo.store().userByAccount(u"alice"_qs)->id);
        QTRY_VERIFY(!qr.hasConnection());
        QCOMPARE(qr.phase(), QrLoginPhase::confirmed);
    }
};

VT_TEST_GUILESS_MAIN(TestQrLoginSession)
#include "test_qr_login_session.moc"
