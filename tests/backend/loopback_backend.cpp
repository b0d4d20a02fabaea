/*
 * Runs an HTTPS and websocket server on the loopback address and records what clients send.
 * onEncrypted() wraps accepted TLS sockets in HttpConnection objects, whose signals lead either to
 * onRequest(), which answers with what replyFor() picks from the scripts, or to onUpgrade(), which
 * moves the socket to m_wsServer. From there onWebSocket() numbers it and keeps it in m_sockets,
 * the map that pushing, closing and answering pings work on. start() has to succeed before clients
 * can connect, while scripts and records stay in place across stop().
 */
#include "loopback_backend.h"

#include "http_connection.h"
#include "loopback_certificates.h"
#include "time_scale.h"

#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace vt::test {
namespace {

// Qt's own defaults, stretched with the run's time scale.
constexpr int kTlsHandshakeMs = 5000;
constexpr int kWebSocketHandshakeMs = 10000;

// Script keys and recorded paths must agree, so "api/x" becomes "/api/x" and an empty path becomes
// "/".
QString normalized(const QString& path)
{
    return path.startsWith(u'/') ? path : u'/' + path;
}

QString frameText(const QJsonObject& frame)
{
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

} // namespace

LoopbackBackend::LoopbackBackend(QObject* parent)
    : QObject(parent)
{
    // Lets RecordedRequest arguments travel through queued signal connections.
    qRegisterMetaType<vt::test::RecordedRequest>();
}

LoopbackBackend::~LoopbackBackend()
{
    // stop() emits clientDisconnected, which no slot should receive from an object that is being
    // destroyed.
    blockSignals(true);
    stop();
}

bool LoopbackBackend::start(quint16 port)
{
    if (isListening()) {
        return true;
    }
    const LoopbackCertificates& certificates = loopbackCertificates();
    if (!certificates.isValid()) {
        qWarning("loopback backend: no certificate: %s", qPrintable(certificates.error));
        return false;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificates.certificate);
    config.setPrivateKey(certificates.key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    // HttpConnection parses HTTP/1.x only, so ALPN offers nothing else, and a client that also
    // speaks HTTP/2 settles on 1.1.
    config.setAllowedNextProtocols({ QSslConfiguration::NextProtocolHttp1_1 });

    m_server = new QSslServer(this);
    m_server->setSslConfiguration(config);
    // Qt's limits on a handshake are wall time: under memcheck, or a loaded machine, the client
    // in the same process may take longer, and a dropped handshake would read as a lost server.
    m_server->setHandshakeTimeout(vt::test::scaledMs(kTlsHandshakeMs));
    // QSslServer puts a socket in this queue after its TLS handshake, so the slot gets encrypted
    // sockets.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &LoopbackBackend::onEncrypted);
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        qWarning("loopback backend: cannot listen on port %u: %s", unsigned(port),
            qPrintable(m_server->errorString()));
        // With m_server null again, isListening() is false and a later start() can retry.
        delete m_server;
        m_server = nullptr;
        return false;
    }
    // Port 0 lets the system choose, so the real number is read back. stop() leaves m_port alone,
    // so start(port()) can ask for the same one again.
    m_port = m_server->serverPort();

    // The TLS is ours: the websocket server only speaks the protocol over our sockets.
    m_wsServer = new QWebSocketServer(
        QStringLiteral("vantorell-backend"), QWebSocketServer::NonSecureMode, this);
    m_wsServer->setHandshakeTimeout(vt::test::scaledMs(kWebSocketHandshakeMs));
    connect(m_wsServer, &QWebSocketServer::newConnection, this, &LoopbackBackend::onWebSocket);
    return true;
}

void LoopbackBackend::stop()
{
    if (m_server) {
        m_server->disconnect(this);
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    // The list is moved out first, so nothing can change it during the loop. Detaching before
    // drop() keeps the finished handler from running, hence the deleteLater() here.
    const QList<QPointer<HttpConnection>> http = std::exchange(m_http, {});
    for (const QPointer<HttpConnection>& connection : http) {
        if (connection) {
            connection->disconnect(this);
            connection->drop();
            connection->deleteLater();
        }
    }
    const QMap<int, QWebSocket*> sockets = std::exchange(m_sockets, {});
    for (auto it = sockets.begin(); it != sockets.end(); ++it) {
        it.value()->disconnect(this);
        it.value()->abort();
        it.value()->deleteLater();
    }
    if (m_wsServer) {
        m_wsServer->disconnect(this);
        m_wsServer->close();
        m_wsServer->deleteLater();
        m_wsServer = nullptr;
    }
    // Sent by hand because the sockets were detached above. It comes last, with both servers let
    // go, so a slot sees a stopped backend and may call start().
    for (auto it = sockets.begin(); it != sockets.end(); ++it) {
        Q_EMIT clientDisconnected(it.key());
    }
}

bool LoopbackBackend::isListening() const
{
    return m_server && m_server->isListening();
}

quint16 LoopbackBackend::port() const
{
    return m_port;
}

QString LoopbackBackend::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString LoopbackBackend::caFile() const
{
    return loopbackCertificates().caFile;
}

QString LoopbackBackend::apiBase() const
{
    return QStringLiteral("https://") + host();
}

QString LoopbackBackend::wssUrl() const
{
    return QStringLiteral("wss://") + host() + QStringLiteral("/wss");
}

void LoopbackBackend::setReply(const QString& path, const ScriptedReply& reply)
{
    m_replies.insert(normalized(path), reply);
}

void LoopbackBackend::queueReply(const QString& path, const ScriptedReply& reply)
{
    // Queued replies are used up in order: with A and B queued and C given to setReply(), four
    // requests get A, B, C, C.
    m_queued[normalized(path)].append(reply);
}

void LoopbackBackend::setHandler(
    const QString& path, std::function<ScriptedReply(const RecordedRequest&)> handler)
{
    m_handlers.insert(normalized(path), std::move(handler));
}

void LoopbackBackend::serveFile(
    const QString& path, const QByteArray& bytes, const QByteArray& contentType)
{
    m_files.insert(normalized(path), File { bytes, contentType });
}

void LoopbackBackend::setFallback(Fallback fallback)
{
    m_fallback = std::move(fallback);
}

void LoopbackBackend::clearScripts()
{
    m_queued.clear();
    m_replies.clear();
    m_handlers.clear();
    m_files.clear();
}

QList<RecordedRequest> LoopbackBackend::requests() const
{
    return m_requests;
}

QList<RecordedRequest> LoopbackBackend::requestsTo(const QString& path) const
{
    const QString wanted = normalized(path);
    QList<RecordedRequest> out;
    for (const RecordedRequest& request : m_requests) {
        if (request.path == wanted) {
            out.append(request);
        }
    }
    return out;
}

void LoopbackBackend::clearRequests()
{
    m_requests.clear();
}

QList<int> LoopbackBackend::connections() const
{
    return m_sockets.keys();
}

void LoopbackBackend::push(const QJsonObject& frame, int connection)
{
    const QString text = frameText(frame);
    for (QWebSocket* socket : targets(connection)) {
        socket->sendTextMessage(text);
    }
}

void LoopbackBackend::pushText(const QByteArray& raw, int connection)
{
    const QString text = QString::fromUtf8(raw);
    for (QWebSocket* socket : targets(connection)) {
        socket->sendTextMessage(text);
    }
}

void LoopbackBackend::closeConnection(int connection, bool abort)
{
    QWebSocket* socket = m_sockets.value(connection);
    if (!socket) {
        return;
    }
    // The entry stays in m_sockets until the disconnected handler removes it, so connections() may
    // still list a socket whose close handshake is running.
    if (abort) {
        socket->abort();
    } else {
        socket->close();
    }
}

int LoopbackBackend::closeCodeOf(int connection) const
{
    return m_closeCodes.value(connection, -1);
}

void LoopbackBackend::dropAllConnections()
{
    // A copy, because abort() can run the disconnected handler at once, and that removes entries
    // from m_sockets.
    const QList<QWebSocket*> sockets = m_sockets.values();
    for (QWebSocket* socket : sockets) {
        socket->abort();
    }
}

QList<QPair<int, QJsonObject>> LoopbackBackend::receivedFrames() const
{
    return m_frames;
}

QList<QPair<int, QByteArray>> LoopbackBackend::receivedTexts() const
{
    return m_texts;
}

void LoopbackBackend::clearFrames()
{
    m_frames.clear();
    m_texts.clear();
}

int LoopbackBackend::handshakeCount() const
{
    return m_handshakes;
}

QString LoopbackBackend::clientIdFor(int connection)
{
    return QStringLiteral("c%1").arg(connection);
}

void LoopbackBackend::onEncrypted()
{
    while (m_server && m_server->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server->nextPendingConnection());
        if (!socket) {
            continue;
        }
        // The connection puts off its look at bytes already received, so the signals connected
        // below miss no request.
        auto* connection = new HttpConnection(socket, this);
        m_http.append(connection);
        connect(connection, &HttpConnection::requestReady, this,
            [this, connection](const RecordedRequest& request) { onRequest(connection, request); });
        connect(connection, &HttpConnection::upgradeReady, this,
            [this, connection](const RecordedRequest& request) { onUpgrade(connection, request); });
        connect(connection, &HttpConnection::trickled, this, [this] { ++m_trickled; });
        connect(connection, &HttpConnection::finished, this, [this, connection] {
            // finished() is emitted from inside the connection's own methods, so the object has to
            // outlive this slot.
            m_http.removeAll(connection);
            connection->deleteLater();
        });
    }
}

void LoopbackBackend::onRequest(HttpConnection* connection, const RecordedRequest& request)
{
    // Recorded before the signal, so a slot already finds the request in requests().
    m_requests.append(request);
    // A slot of requestReceived may run an event loop in which the client leaves and the
    // connection is deleted.
    const QPointer<HttpConnection> guard(connection);
    Q_EMIT requestReceived(request);
    if (!guard) {
        return;
    }
    const ScriptedReply reply = replyFor(request);
    // The reply is chosen once, on arrival, and captured by copy, so later script changes do not
    // affect it. The connection is the context object for both the timer and the gate: when it is
    // deleted they no longer fire, and the raw pointer is not used again.
    const auto answer = [connection, reply] {
        if (reply.delayMs > 0) {
            QTimer::singleShot(
                reply.delayMs, connection, [connection, reply] { connection->respond(reply); });
        } else {
            connection->respond(reply);
        }
    };
    // The delay counts from the opening: a gate opened after 200 ms with delayMs 50 answers at
    // about 250 ms. The captured reply also keeps the gate alive while it waits.
    if (reply.gate && !reply.gate->isOpen()) {
        connect(reply.gate.get(), &ReplyGate::opened, connection, answer, Qt::SingleShotConnection);
    } else {
        answer();
    }
}

ScriptedReply LoopbackBackend::replyFor(const RecordedRequest& request)
{
    const QString& path = request.path;
    auto queued = m_queued.find(path);
    if (queued != m_queued.end() && !queued->isEmpty()) {
        const ScriptedReply reply = queued->takeFirst();
        if (queued->isEmpty()) {
            m_queued.erase(queued);
        }
        return reply;
    }
    // An unknown path yields an empty function, which tests false and falls through.
    if (const auto handler = m_handlers.value(path)) {
        return handler(request);
    }
    if (m_replies.contains(path)) {
        return m_replies.value(path);
    }
    if (m_fallback) {
        if (std::optional<ScriptedReply> reply = m_fallback(request)) {
            return *reply;
        }
    }
    if (request.method == "GET" && m_files.contains(path)) {
        const File& file = m_files[path];
        ScriptedReply reply;
        reply.body = file.bytes;
        reply.contentType = file.contentType;
        // "bytes=<from>-": the rest of the file from there, as a resumed download asks.
        const QByteArray range = request.headers.value("range").trimmed();
        // "bytes=100-" has 10 characters, so 3 are taken from position 6: "100". For a 250-byte
        // file that gives 206, 150 bytes and "bytes 100-249/250", while a start of 250 or more
        // gives 416. Other forms, such as "bytes=0-99", get the whole file with 200.
        if (range.startsWith("bytes=") && range.endsWith('-')) {
            bool ok = false;
            const qint64 from = range.mid(6, range.size() - 7).toLongLong(&ok);
            const qint64 size = file.bytes.size();
            // An empty file has no first byte, so even "bytes=0-" ends here.
            if (ok && from >= size) {
                reply.status = 416;
                reply.body.clear();
                reply.headers.append({ "Content-Range", "bytes */" + QByteArray::number(size) });
            } else if (ok && from >= 0) {
                reply.status = 206;
                reply.body = file.bytes.mid(from);
                reply.headers.append({ "Content-Range",
                    "bytes " + QByteArray::number(from) + '-' + QByteArray::number(size - 1) + '/'
                        + QByteArray::number(size) });
            }
        }
        return reply;
    }
    if (request.method == "POST") {
        return ScriptedReply::envelope(0);
    }
    ScriptedReply notFound;
    notFound.status = 404;
    notFound.contentType = "text/plain";
    notFound.body = "Not Found";
    return notFound;
}

void LoopbackBackend::onUpgrade(HttpConnection* connection, const RecordedRequest& request)
{
    if (request.path != u"/wss") {
        connection->reject(404);
        return;
    }
    ++m_handshakes;
    if (refuseWebSockets) {
        connection->reject(403);
        return;
    }
    // A held connection stays in m_http, where stop() finds and drops it.
    if (holdWebSocketHandshake) {
        return; // the connection stays open and unanswered
    }
    // takeSocket() finishes the connection, so it must not be used after this line. The socket
    // comes back without a parent and needs a new owner.
    QSslSocket* socket = connection->takeSocket();
    socket->setParent(m_wsServer);
    m_wsServer->handleConnection(socket);
    // The request put back by the rollback is already in the socket's buffer and may raise no
    // readyRead again, so the signal is emitted by hand to make the websocket server read it.
    Q_EMIT socket->readyRead();
}

void LoopbackBackend::onWebSocket()
{
    while (m_wsServer && m_wsServer->hasPendingConnections()) {
        QWebSocket* socket = m_wsServer->nextPendingConnection();
        // The websocket server would otherwise own the socket and delete it along with itself.
        socket->setParent(this);
        const int id = m_nextConnection++;
        m_sockets.insert(id, socket);
        connect(socket, &QWebSocket::textMessageReceived, this,
            [this, id](const QString& text) { onText(id, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, id, socket] {
            if (m_sockets.value(id) != socket) {
                return;
            }
            // The bookkeeping comes before the signal: a slot finds the id gone from connections()
            // and its close code in closeCodeOf().
            m_sockets.remove(id);
            m_closeCodes.insert(id, int(socket->closeCode()));
            socket->deleteLater();
            Q_EMIT clientDisconnected(id);
        });
        // Goes out before clientConnected, so frames pushed by a slot of that signal follow the
        // init frame.
        if (sendInitOnConnect) {
            socket->sendTextMessage(frameText(QJsonObject {
                { QStringLiteral("type"), QStringLiteral("init") },
                { QStringLiteral("client_id"), clientIdFor(id) },
            }));
        }
        Q_EMIT clientConnected(id);
    }
}

void LoopbackBackend::onText(int connection, const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject()) {
        // Text such as "[1]" or broken JSON is kept here and raises no frameReceived.
        m_texts.append({ connection, text.toUtf8() });
        return;
    }
    const QJsonObject frame = doc.object();
    m_frames.append({ connection, frame });
    // A ping is also recorded and announced like other frames; the pong is sent before the signal.
    if (answerPings && frame.value(QStringLiteral("type")).toString() == u"ping") {
        if (QWebSocket* socket = m_sockets.value(connection)) {
            socket->sendTextMessage(frameText(QJsonObject {
                { QStringLiteral("type"), QStringLiteral("pong") },
            }));
        }
    }
    Q_EMIT frameReceived(connection, frame);
}

// -1 gives the open sockets in order of id, since QMap sorts its keys. An unknown id gives an
// empty list, which makes push() and pushText() do nothing.
QList<QWebSocket*> LoopbackBackend::targets(int connection) const
{
    if (connection == -1) {
        return m_sockets.values();
    }
    QWebSocket* socket = m_sockets.value(connection);
    return socket ? QList<QWebSocket*> { socket } : QList<QWebSocket*> {};
}

} // namespace vt::test
