/*
 * Drives a local HTTPS and websocket server through real Qt network clients and checks both what
 * the client receives and what the server recorded. A test scripts replies or sets options on the
 * backend, sends traffic through the shared network manager or a websocket client, then compares
 * the answers with the recorded requests and frames. Backend and manager are rebuilt around each
 * test, so records, scripts and connection numbers start afresh. Client and server share one event
 * loop, so checks on the far side of a socket must wait while events are processed. The last test
 * runs the same kind of server as a separate process.
 */
#include "loopback_backend.h"
#include "test_main.h"
#include "waits.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QWebSocket>
#include <QtTest>

#include <memory>

using vt::test::LoopbackBackend;
using vt::test::RecordedRequest;
using vt::test::ScriptedReply;

namespace {

// A client TLS configuration that trusts the backend's CA on top of the system ones.
QSslConfiguration trusting(const QString& caFile)
{
    // The CA is added to a copy of the default configuration, so the process-wide default stays as
    // it was. untrustedClientFailsTls depends on that: a request without this configuration must
    // still reject the backend's certificate.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(caFile);
    return config;
}

// Text that is not JSON, or whose top level is not an object, gives an empty object instead of an
// error. Both "not json" and "[1]" come out as {}, so a test that cares about such text compares
// the raw string.
QJsonObject parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// One websocket client that remembers every text frame it gets.
struct WsClient {
    QWebSocket socket;
    QStringList texts;

    // Sets up trust and recording but does not connect, so a test can attach spies or change
    // backend options before the handshake starts. The handler captures this, so the object has to
    // stay where it was built.
    explicit WsClient(const LoopbackBackend& backend)
    {
        socket.setSslConfiguration(trusting(backend.caFile()));
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
            [this](const QString& text) { texts.append(text); });
    }
    // Returns true once the client side has finished the handshake, or false after ten seconds.
    // The backend's connection list and its init frame may still lag behind at that moment, which
    // is why callers follow up with QTRY checks.
    bool open(const LoopbackBackend& backend)
    {
        socket.open(QUrl(backend.wssUrl()));
        return QTest::qWaitFor(
            [this] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    // An index past the end reads as an empty string and so as an empty object. A missing frame
    // therefore shows up as a failed comparison, not as an out-of-range access.
    [[nodiscard]] QJsonObject frame(qsizetype i) const { return parse(texts.value(i)); }
};

} // namespace

// The slots share one backend and one network manager, which init() and cleanup() replace around
// every test. Absolute figures such as "connection 1" or "two requests" hold for that reason.
class TestLoopbackBackend : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<LoopbackBackend> m_backend;
    std::unique_ptr<QNetworkAccessManager> m_nam;

    // The path is appended to the base as it is, so it needs its leading slash. An empty base
    // means the backend's own address; certificateNamesLocalhost passes another one to reach the
    // same server under a different host name.
    QNetworkRequest request(const QString& path, const QString& base = {}) const
    {
        QNetworkRequest r(QUrl((base.isEmpty() ? m_backend->apiBase() : base) + path));
        r.setSslConfiguration(trusting(m_backend->caFile()));
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        return r;
    }
    // Waits for the reply to finish; the reply is deleted with the manager.
    static QNetworkReply* finish(QNetworkReply* reply)
    {
        // Waiting for a signal that has already fired would sit out the full ten seconds, so a
        // finished reply is returned at once. Otherwise the spy's wait runs the event loop, which
        // also lets the backend in this process do its work.
        if (!reply->isFinished()) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(10000);
        }
        return reply;
    }
    // Blocks until the reply is in, so successive calls reach the backend in the order written.
    // The tests of reply order and request counts build on that.
    QNetworkReply* post(const QString& path, const QByteArray& body = "{}")
    {
        return finish(m_nam->post(request(path), body));
    }

private Q_SLOTS:
    void init()
    {
        // A new manager comes with the new backend, so no pooled connection from the previous test
        // is reused.
        m_backend = std::make_unique<LoopbackBackend>();
        QVERIFY(m_backend->start());
        QVERIFY(m_backend->port() != 0);
        m_nam = std::make_unique<QNetworkAccessManager>();
    }
    void cleanup()
    {
        // The client side goes first: deleting the manager deletes its replies while the server
        // they talk to still exists.
        m_nam.reset();
        m_backend.reset();
    }

    void addresses()
    {
        const QString host = QStringLiteral("127.0.0.1:%1").arg(m_backend->port());
        QCOMPARE(m_backend->host(), host);
        QCOMPARE(m_backend->apiBase(), QStringLiteral("https://") + host);
        QCOMPARE(m_backend->wssUrl(), QStringLiteral("wss://") + host + QStringLiteral("/wss"));
        QVERIFY(QFile::exists(m_backend->caFile()));
    }

    void postIsRecordedAndAnswered()
    {
        // The script is registered without a leading slash while the request has one plus a query
        // string, and the two must still match.
        m_backend->setReply(QStringLiteral("enterprise/im/getContacts"),
            ScriptedReply::envelope(0, QJsonObject { { "id", 7 } }));
        // The spy has to exist before the request is sent, because it records only emissions that
        // happen after its creation.
        QSignalSpy received(m_backend.get(), &LoopbackBackend::requestReceived);
        QNetworkRequest r = request(QStringLiteral("/enterprise/im/getContacts?page=2&q=a%20b"));
        r.setRawHeader("Authorization", "tok-1");
        r.setRawHeader("accept-language", "en");
        QNetworkReply* reply = finish(m_nam->post(r, R"({"name":"王五","n":3})"));

        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
            QStringLiteral("application/json"));
        const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(envelope.value("code").toInt(), 0);
        QCOMPARE(envelope.value("data").toObject().value("id").toInt(), 7);

        QCOMPARE(received.size(), 1);
        const QList<RecordedRequest> all
            = m_backend->requestsTo(QStringLiteral("/enterprise/im/getContacts"));
        QCOMPARE(all.size(), 1);
        const RecordedRequest& got = all.first();
        QCOMPARE(got.method, QByteArrayLiteral("POST"));
        QCOMPARE(got.path, QStringLiteral("/enterprise/im/getContacts"));
        // The query is kept apart from the path, and full decoding turns the sent "a%20b" back
        // into "a b".
        QCOMPARE(got.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
            QStringLiteral("a b"));
        QCOMPARE(got.query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        // The header was sent as "Authorization" and is looked up in lower case, so the lookup
        // must not depend on the client's spelling.
        QCOMPARE(got.headers.value("authorization"), QByteArrayLiteral("tok-1"));
        QCOMPARE(got.headers.value("accept-language"), QByteArrayLiteral("en"));
        QCOMPARE(got.headers.value("content-type"), QByteArrayLiteral("application/json"));
        QCOMPARE(got.json().value("name").toString(), QStringLiteral("王五"));
        QCOMPARE(got.json().value("n").toInt(), 3);
        // The signal carries the request itself, which is unpacked from the spy's QVariant and
        // must agree with the stored record.
        QCOMPARE(qvariant_cast<RecordedRequest>(received.first().first()).path, got.path);

        m_backend->clearRequests();
        QVERIFY(m_backend->requests().isEmpty());
    }

    // Checks the precedence of scripts for one path: queued replies are used up one at a time in
    // order, then the standing reply or handler answers again and again, and with no script left a
    // plain success envelope comes back.
    void scriptsTakeTurns()
    {
        const QString path = QStringLiteral("/p");
        m_backend->setReply(path, ScriptedReply::envelope(5, {}, QStringLiteral("set")));
        m_backend->queueReply(path, ScriptedReply::envelope(1, {}, QStringLiteral("q1")));
        m_backend->queueReply(path, ScriptedReply::json({ { "code", "2" } }, 404));
        auto body
            = [this, &path] { return QJsonDocument::fromJson(post(path)->readAll()).object(); };

        QCOMPARE(body().value("msg").toString(), QStringLiteral("q1"));
        QNetworkReply* second = post(path);
        QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        QCOMPARE(QJsonDocument::fromJson(second->readAll()).object().value("code").toString(),
            QStringLiteral("2"));
        // Both queued replies are spent, so the standing reply takes over. Asking twice shows
        // that, unlike a queued one, it is not consumed.
        QCOMPARE(body().value("msg").toString(), QStringLiteral("set"));
        QCOMPARE(body().value("msg").toString(), QStringLiteral("set"));

        // A handler sees the request and answers from it; the queue still comes first.
        m_backend->setHandler(path, [](const RecordedRequest& r) {
            return ScriptedReply::envelope(0, r.json().value("echo"));
        });
        // Queued after the handler was set, yet it answers the next request with code 9; the
        // request after that reaches the handler and gets its "echo" value back.
        m_backend->queueReply(path, ScriptedReply::envelope(9));
        QCOMPARE(body().value("code").toInt(), 9);
        QCOMPARE(QJsonDocument::fromJson(post(path, R"({"echo":"hi"})")->readAll())
                     .object()
                     .value("data")
                     .toString(),
            QStringLiteral("hi"));

        m_backend->clearScripts();
        const QJsonObject plain = body();
        QCOMPARE(
            plain, (QJsonObject { { "code", 0 }, { "msg", "ok" }, { "data", QJsonValue::Null } }));
        // Clearing the scripts leaves the recorded requests alone. The seven are two queued
        // replies, two standing ones, the queued 9, the handler's echo and the plain default.
        QCOMPARE(m_backend->requestsTo(path).size(), 7);
    }

    void getAnswersServedFilesOnly()
    {
        // The explicit length is needed because the data starts with a zero byte, at which a plain
        // C string would end. The 13 bytes are two control bytes, "ID3 bytes" and the closing CR
        // LF.
        const QByteArray bytes("\x00\x01ID3 bytes\r\n", 13);
        m_backend->serveFile(QStringLiteral("/static/a.bin"), bytes, "audio/mpeg");
        QNetworkReply* file = finish(m_nam->get(request(QStringLiteral("/static/a.bin"))));
        QCOMPARE(file->error(), QNetworkReply::NoError);
        QCOMPARE(file->readAll(), bytes);
        QCOMPARE(file->header(QNetworkRequest::ContentTypeHeader).toString(),
            QStringLiteral("audio/mpeg"));

        QNetworkReply* missing = finish(m_nam->get(request(QStringLiteral("/static/none"))));
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        // The request that got 404 is recorded as well, so the count is two and the missing file's
        // GET sits at index 1.
        QCOMPARE(m_backend->requests().size(), 2);
        QCOMPARE(m_backend->requests().at(1).method, QByteArrayLiteral("GET"));
    }

    void delayedReplyArrivesLater()
    {
        ScriptedReply slow = ScriptedReply::envelope(0, QStringLiteral("late"));
        slow.delayMs = 300;
        m_backend->setReply(QStringLiteral("/slow"), slow);
        QElapsedTimer clock;
        // Started before the request is sent, so the measured time covers the whole delay and 300
        // ms is a sound lower bound.
        clock.start();
        QNetworkReply* reply = m_nam->post(request(QStringLiteral("/slow")), "{}");
        // The request is recorded on arrival, not when its answer goes out. Seeing the record
        // while the reply is still unfinished proves that the backend is holding the answer back.
        QTRY_COMPARE(m_backend->requests().size(), 1);
        QVERIFY(!reply->isFinished());
        finish(reply);
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value("data").toString(),
            QStringLiteral("late"));

        // The connection goes on serving after a delayed reply.
        QCOMPARE(post(QStringLiteral("/after"))->error(), QNetworkReply::NoError);
    }

    // The rows cover a drop with and without a delay, and a GET, whose path also has a served file
    // that the queued drop must override.
    void droppedReplyIsANetworkError_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<qint64>("delay");
        QTest::newRow("post at once") << QByteArray("POST") << qint64(0);
        QTest::newRow("post after a wait") << QByteArray("POST") << qint64(100);
        QTest::newRow("get") << QByteArray("GET") << qint64(0);
    }
    void droppedReplyIsANetworkError()
    {
        QFETCH(QByteArray, method);
        QFETCH(qint64, delay);
        ScriptedReply drop = ScriptedReply::envelope(0);
        drop.drop = true;
        drop.delayMs = delay;
        // Queued, not set, so the drop applies to one request. The served file gives the GET row
        // something to succeed with afterwards.
        m_backend->queueReply(QStringLiteral("/drop"), drop);
        m_backend->serveFile(QStringLiteral("/drop"), "file", "text/plain");
        auto send = [&] {
            return finish(method == "GET" ? m_nam->get(request(QStringLiteral("/drop")))
                                          : m_nam->post(request(QStringLiteral("/drop")), "{}"));
        };
        QCOMPARE(send()->error(), QNetworkReply::RemoteHostClosedError);
        // Sent once: the failure is not hidden by a silent second attempt.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/drop")).size(), 1);
        // The drop has been used up, so the same request now succeeds: POST gets the default
        // envelope and GET gets the served file.
        QCOMPARE(send()->error(), QNetworkReply::NoError);
    }

    void multipartPartsAreParsed()
    {
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart field;
        field.setHeader(
            QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"kind\""));
        field.setBody("image");
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"file\"; filename=\"照片 1.png\""));
        file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("image/png"));
        // The content is chosen to trip a careless parser: it has CR LF inside, is over 70,000
        // bytes long, and holds a line that starts with two dashes like a boundary but is not one.
        QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
        bytes += QByteArray(70000, 'x') + "\r\n--not-the-boundary\r\n";
        file.setBody(bytes);
        form->append(field);
        form->append(file);
        // Built by hand because request() presets a JSON content type. Qt fills in the multipart
        // type with its boundary when the header is left unset, and without that boundary the body
        // could not be split.
        QNetworkRequest r(QUrl(m_backend->apiBase() + QStringLiteral("/common/upload/uploadFile")));
        r.setSslConfiguration(trusting(m_backend->caFile()));
        QNetworkReply* reply = finish(m_nam->post(r, form));
        // The manager does not take ownership of the form, which must live until the upload is
        // done. Handing it to the reply ties its deletion to the reply's.
        form->setParent(reply);
        QCOMPARE(reply->error(), QNetworkReply::NoError);

        const RecordedRequest got = m_backend->requests().value(0);
        QVERIFY(got.headers.value("content-type").startsWith("multipart/form-data"));
        const QList<RecordedRequest::Part> parts = got.parts();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).name, QStringLiteral("kind"));
        QCOMPARE(parts.at(0).data, QByteArrayLiteral("image"));
        QVERIFY(parts.at(0).fileName.isEmpty());
        QCOMPARE(got.part(QStringLiteral("file")).fileName, QStringLiteral("照片 1.png"));
        QCOMPARE(got.part(QStringLiteral("file")).contentType, QByteArrayLiteral("image/png"));
        QCOMPARE(got.part(QStringLiteral("file")).data, bytes);
        // A multipart body is not JSON, so json() yields an empty object for it.
        QVERIFY(got.json().isEmpty());
    }

    // Raw HTTP/1.1 that the client library does not send by itself: a chunked body and a
    // second request on the same connection.
    void chunkedBodyAndKeepAlive()
    {
        QSslSocket socket;
        socket.setSslConfiguration(trusting(m_backend->caFile()));
        QByteArray answer;
        connect(&socket, &QIODevice::readyRead, &socket, [&] { answer += socket.readAll(); });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_backend->port());
        QTRY_VERIFY(socket.isEncrypted());
        // Both requests go out in one write, so the parser must find where the first ends. The
        // chunks are 4 bytes, {"a", and 3 bytes, :1}, with an extension after the size to be
        // ignored; joined they make {"a":1}. The zero-size chunk ends that body and POST /d begins
        // right behind it.
        socket.write("POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "4\r\n{\"a\"\r\n3;ext=1\r\n:1}\r\n0\r\n\r\n"
                     "POST /d HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}");
        QTRY_COMPARE(answer.count("HTTP/1.1 200 OK"), 2);
        QCOMPARE(m_backend->requests().size(), 2);
        QCOMPARE(m_backend->requests().at(0).body, QByteArrayLiteral("{\"a\":1}"));
        QCOMPARE(m_backend->requests().at(1).path, QStringLiteral("/d"));
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

        // A request line that is not HTTP gets 400 and the connection closes.
        socket.write("nonsense\r\n\r\n");
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(answer.contains("HTTP/1.1 400 Bad Request"));
        // Still two: the malformed request line is answered but not recorded.
        QCOMPARE(m_backend->requests().size(), 2);
    }

    // The request leaves out the trusting() configuration. The handshake fails before any HTTP is
    // sent, so nothing is recorded.
    void untrustedClientFailsTls()
    {
        QNetworkRequest r(QUrl(m_backend->apiBase() + QStringLiteral("/x")));
        QNetworkReply* reply = finish(m_nam->post(r, "{}"));
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        QVERIFY(m_backend->requests().isEmpty());
    }

    // The other requests go to 127.0.0.1. This one reaches the same port as localhost, and Qt's
    // host name check passes only if the certificate covers that name too.
    void certificateNamesLocalhost()
    {
        const QString base = QStringLiteral("https://localhost:%1").arg(m_backend->port());
        QNetworkReply* reply = finish(m_nam->post(request(QStringLiteral("/x"), base), "{}"));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
    }

    void restartsOnTheSamePort()
    {
        const quint16 port = m_backend->port();
        const QString ca = m_backend->caFile();
        m_backend->stop();
        QVERIFY(!m_backend->isListening());
        QCOMPARE(post(QStringLiteral("/x"))->error(), QNetworkReply::ConnectionRefusedError);
        // Passing the old port lets clients that hold the earlier address reconnect, and the
        // unchanged CA lets them keep their trust settings.
        QVERIFY(m_backend->start(port));
        QCOMPARE(m_backend->port(), port);
        QCOMPARE(m_backend->caFile(), ca); // made once per process
        QCOMPARE(post(QStringLiteral("/x"))->error(), QNetworkReply::NoError);
    }

    void webSocketFrames()
    {
        QSignalSpy connected(m_backend.get(), &LoopbackBackend::clientConnected);
        QSignalSpy frames(m_backend.get(), &LoopbackBackend::frameReceived);
        WsClient client(*m_backend);
        QVERIFY(client.open(*m_backend));
        QTRY_COMPARE(connected.size(), 1);
        QCOMPARE(connected.first().first().toInt(), 1);
        QCOMPARE(m_backend->connections(), QList<int> { 1 });
        // The init frame arrives unasked as text 0, so everything the test pushes is counted from
        // index 1.
        QTRY_COMPARE(client.texts.size(), 1);
        QCOMPARE(client.frame(0), (QJsonObject { { "type", "init" }, { "client_id", "c1" } }));

        // Without a connection number the push goes to the connected client; the next line names
        // connection 1 explicitly and sends text that is not JSON, which must arrive unaltered.
        m_backend->push({ { "type", "chat" }, { "data", QJsonObject { { "id", 3 } } } });
        m_backend->pushText("not json", 1);
        QTRY_COMPARE(client.texts.size(), 3);
        QCOMPARE(client.frame(1).value("data").toObject().value("id").toInt(), 3);
        QCOMPARE(client.texts.at(2), QStringLiteral("not json"));

        client.socket.sendTextMessage(QStringLiteral(R"({"type":"bindUid","data":{"token":"t"}})"));
        client.socket.sendTextMessage(QStringLiteral(R"({"type":"ping"})"));
        client.socket.sendTextMessage(QStringLiteral("[1]"));
        // Three messages go in and one answer comes back, the pong at index 3. JSON objects are
        // listed as frames, including the ping that was answered, while "[1]" is kept among the
        // raw texts because it is not an object.
        QTRY_COMPARE(client.texts.size(), 4);
        QCOMPARE(client.frame(3), (QJsonObject { { "type", "pong" } }));
        QTRY_COMPARE(m_backend->receivedTexts().size(), 1);
        QCOMPARE(m_backend->receivedTexts().first(), (QPair<int, QByteArray>(1, "[1]")));
        const auto got = m_backend->receivedFrames();
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0).first, 1);
        QCOMPARE(got.at(0).second.value("type").toString(), QStringLiteral("bindUid"));
        QCOMPARE(frames.size(), 2);
        QCOMPARE(
            frames.at(1).at(1).toJsonObject().value("type").toString(), QStringLiteral("ping"));
        QVERIFY(m_backend->requests().isEmpty()); // the upgrade is not a REST request
    }

    void webSocketOptions()
    {
        // Both options are set before the client connects, since the init frame would otherwise go
        // out on connection.
        m_backend->sendInitOnConnect = false;
        m_backend->answerPings = false;
        WsClient client(*m_backend);
        QVERIFY(client.open(*m_backend));
        client.socket.sendTextMessage(QStringLiteral(R"({"type":"ping"})"));
        QTRY_COMPARE(m_backend->receivedFrames().size(), 1);
        // Frames on one connection keep their order. With the marker as the first text received,
        // neither an init frame nor a pong can have been sent before it, so no pause is needed to
        // prove their absence.
        m_backend->push({ { "type", "marker" } });
        QTRY_COMPARE(client.texts.size(), 1);
        QCOMPARE(client.frame(0).value("type").toString(), QStringLiteral("marker"));
    }

    void webSocketsNumberedPerConnection()
    {
        WsClient first(*m_backend);
        WsClient second(*m_backend);
        QVERIFY(first.open(*m_backend));
        QVERIFY(second.open(*m_backend));
        QTRY_COMPARE(m_backend->connections(), (QList<int> { 1, 2 }));
        QTRY_COMPARE(second.texts.size(), 1);
        QCOMPARE(second.frame(0).value("client_id").toString(), QStringLiteral("c2"));
        // Addressed to connection 2 alone. The second client then holds its init frame and this
        // one, while the first must stay at its init frame.
        m_backend->push({ { "type", "only2" } }, 2);
        QTRY_COMPARE(second.texts.size(), 2);
        vt::test::negativeCheckPause(50); // proves nothing reaches the first connection
        QCOMPARE(first.texts.size(), 1);
    }

    void refusedWebSocket()
    {
        m_backend->refuseWebSockets = true;
        WsClient client(*m_backend);
        // The cast picks the signal, because QWebSocket::error is also the name of a getter.
        QSignalSpy errors(
            &client.socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        client.socket.open(QUrl(m_backend->wssUrl()));
        QTRY_VERIFY(!errors.isEmpty());
        // The attempt is counted even though it is refused, and it never appears among the
        // connections.
        QCOMPARE(m_backend->handshakeCount(), 1);
        QVERIFY(m_backend->connections().isEmpty());
        QVERIFY(client.socket.state() != QAbstractSocket::ConnectedState);
    }

    void heldWebSocketHangs()
    {
        m_backend->holdWebSocketHandshake = true;
        WsClient client(*m_backend);
        client.socket.open(QUrl(m_backend->wssUrl()));
        QTRY_COMPARE(m_backend->handshakeCount(), 1);
        vt::test::negativeCheckPause(100); // proves the handshake stays unanswered
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectingState);
        QVERIFY(m_backend->connections().isEmpty());
        // Ends the pending attempt from the client side, since the backend is never going to
        // answer it.
        client.socket.abort();
    }

    void wrongWebSocketPathIsNotFound()
    {
        QWebSocket socket;
        socket.setSslConfiguration(trusting(m_backend->caFile()));
        QSignalSpy errors(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        socket.open(
            QUrl(m_backend->wssUrl().replace(QStringLiteral("/wss"), QStringLiteral("/ws"))));
        QTRY_VERIFY(!errors.isEmpty());
        // An upgrade on a different path does not count as a handshake, in contrast to a refused
        // one on the right path.
        QCOMPARE(m_backend->handshakeCount(), 0);
    }

    void closingConnections_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("close frame") << false;
        QTest::newRow("abort") << true;
    }
    void closingConnections()
    {
        QFETCH(bool, abort);
        QSignalSpy gone(m_backend.get(), &LoopbackBackend::clientDisconnected);
        WsClient client(*m_backend);
        QVERIFY(client.open(*m_backend));
        // Created after the connection is open, so it collects only errors caused by the closing
        // itself.
        QSignalSpy errors(
            &client.socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error));
        QTRY_COMPARE(m_backend->connections().size(), 1);
        m_backend->closeConnection(1, abort);
        QTRY_COMPARE(client.socket.state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(gone.size(), 1);
        QCOMPARE(gone.first().first().toInt(), 1);
        QVERIFY(m_backend->connections().isEmpty());
        // Only an abort leaves the client without a close frame.
        QCOMPARE(errors.isEmpty(), !abort);
    }

    void dropAllAndStop()
    {
        WsClient a(*m_backend);
        WsClient b(*m_backend);
        QVERIFY(a.open(*m_backend));
        QVERIFY(b.open(*m_backend));
        QTRY_COMPARE(m_backend->connections().size(), 2);
        m_backend->dropAllConnections();
        QTRY_COMPARE(a.socket.state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(b.socket.state(), QAbstractSocket::UnconnectedState);
        QTRY_VERIFY(m_backend->connections().isEmpty());

        // stop() ends live connections too; numbering goes on after a restart.
        WsClient c(*m_backend);
        QVERIFY(c.open(*m_backend));
        // The first two clients used up 1 and 2, and numbers are not reused after a disconnect.
        QTRY_COMPARE(m_backend->connections(), QList<int> { 3 });
        const quint16 port = m_backend->port();
        m_backend->stop();
        // The backend's list is empty as soon as stop() returns, so this check does not wait. The
        // client learns of the close through the event loop, so the next one does.
        QVERIFY(m_backend->connections().isEmpty());
        QTRY_COMPARE(c.socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(m_backend->start(port));
        QVERIFY(c.open(*m_backend));
        QTRY_COMPARE(m_backend->connections(), QList<int> { 4 });
    }

    // The standalone program: one line with its address and CA, the alert sounds, and a clean
    // exit on SIGTERM that removes its certificate folder.
    void standaloneProgram()
    {
        // Port 0 lets the system choose a free port, so the printed line is how the test learns
        // the address. Its two captures are host with port, and the CA path.
        QProcess program;
        program.start(QStringLiteral(VANTORELL_BACKEND_BIN),
            { QStringLiteral("--port"), QStringLiteral("0") });
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 15000);
        const QString line = QString::fromUtf8(program.readLine()).trimmed();
        const QRegularExpressionMatch match = QRegularExpression(
            QStringLiteral("^vantorell-backend listening on (127\\.0\\.0\\.1:\\d+) ca=(.+)$"))
                                                  .match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const QString base = QStringLiteral("https://") + match.captured(1);
        const QString ca = match.captured(2);
        QVERIFY(QFile::exists(ca));

        for (const char* name : { "notify", "guaduan" }) {
            // Built without request(), because this server is another process with its own CA, and
            // trusting m_backend's CA would not do.
            QNetworkRequest r(
                QUrl(base + QStringLiteral("/static/voice/%1.mp3").arg(QLatin1String(name))));
            r.setSslConfiguration(trusting(ca));
            QNetworkReply* reply = finish(m_nam->get(r));
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                QStringLiteral("audio/mpeg"));
            const QByteArray bytes = reply->readAll();
            QVERIFY(bytes.size() > 500);
            // An MPEG audio frame header starts with 11 set bits.
            QCOMPARE(quint8(bytes.at(0)), quint8(0xff));
            // The first byte supplies eight of those bits, and the mask 0xe0 keeps the top three
            // of the second: 0xfb, for example, gives 0xe0 and passes.
            QCOMPARE(quint8(bytes.at(1)) & 0xe0, 0xe0);
        }

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        // A process killed by an unhandled SIGTERM would be reported as a crash exit, so a normal
        // exit with code 0 shows that the program caught the signal and shut down by itself.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QFile::exists(ca));
    }
};

VT_TEST_MAIN(TestLoopbackBackend)
#include "test_loopback_backend.moc"
