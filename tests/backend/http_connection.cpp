/*
 * Turns the bytes of one socket into whole HTTP/1.x requests and writes back replies that are
 * chosen elsewhere. Incoming data gathers in m_buffer; processBuffer() drives takeRequest(), which
 * parses the headers, then the body, then emits requestReady or upgradeReady. m_stage steers this:
 * Headers, Body, Waiting until respond() goes back to Headers, and Gone once the connection closes
 * or gives its socket away. Until the first request proves to be ordinary HTTP, a read transaction
 * keeps its bytes so that takeSocket() can put them back.
 */
#include "http_connection.h"

#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace vt::test {
namespace {

// Applies while the end of the headers has not been found: 65536 buffered bytes still wait for
// more, one byte more gets 431.
constexpr qsizetype maxHeaderBytes = 64 * 1024;
constexpr qint64 maxBodyBytes = 512LL * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

// Compares whole list items, ignoring case and outer spaces: "keep-alive, Upgrade" holds
// "upgrade", but "closed" does not hold "close".
bool hasToken(const QByteArray& value, const QByteArray& token)
{
    const QList<QByteArray> items = value.split(',');
    for (const QByteArray& item : items) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

HttpConnection::HttpConnection(QSslSocket* socket, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
{
    m_socket->setParent(this);
    // The first request may be a websocket upgrade: keep its bytes so they can be given
    // back to the websocket server unread.
    m_socket->startTransaction();
    m_inTransaction = true;
    connect(m_socket, &QIODevice::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QAbstractSocket::disconnected, this, [this] {
        m_stage = Stage::Gone;
        finish();
    });
    // Bytes that came before the connect above may raise no readyRead again. The call is queued so
    // that the creator can first connect to requestReady and upgradeReady.
    if (m_socket->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
    }
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::onReadyRead()
{
    // m_socket is null after takeSocket(), and the call queued by the constructor can still arrive
    // then.
    if (m_stage == Stage::Gone) {
        return;
    }
    m_buffer.append(m_socket->readAll());
    processBuffer();
}

void HttpConnection::processBuffer()
{
    // The loop ends in Waiting, so pipelined requests stay in m_buffer until the current one is
    // answered. If a slot answers during the signal, the stage is Headers again and the loop goes
    // on.
    while (m_stage == Stage::Headers || m_stage == Stage::Body) {
        if (!takeRequest()) {
            return;
        }
    }
}

bool HttpConnection::takeRequest()
{
    if (m_stage == Stage::Headers && !readHeaders()) {
        return false;
    }
    if (m_stage == Stage::Body && !readBody()) {
        return false;
    }
    if (m_stage != Stage::Waiting) {
        return false; // failed and closing
    }
    if (m_upgrade && m_inTransaction) {
        Q_EMIT upgradeReady(m_request);
        return true;
    }
    if (m_upgrade) {
        reject(400); // an upgrade only as the first request of a connection
        return false;
    }
    Q_EMIT requestReady(m_request);
    return true;
}

bool HttpConnection::readHeaders()
{
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_buffer.size() > maxHeaderBytes) {
            reject(431);
        }
        return false;
    }
    // Splitting at '\n' leaves a '\r' on the lines, which the trimming below removes. The blank
    // line is dropped too, so m_buffer then starts with the body.
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    m_buffer.remove(0, end + 4);

    m_request = RecordedRequest {};
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3 || !first.at(2).startsWith("HTTP/1.")) {
        reject(400);
        return false;
    }
    m_request.method = first.at(0);
    const QUrl target = QUrl::fromEncoded(first.at(1));
    // path() decodes percent escapes, while the query stays encoded until QUrlQuery has split it:
    // "/a%20b?x=1%262" gives the path "/a b" and a single item x.
    m_request.path = target.path();
    m_request.query = QUrlQuery(target.query(QUrl::FullyEncoded));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            reject(400);
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated headers become one comma-separated value, the form hasToken() reads. Two
        // "Content-Length: 5" lines turn into "5, 5", which fails the number check below and gets
        // 400.
        if (m_request.headers.contains(name)) {
            m_request.headers[name] += ", " + value;
        } else {
            m_request.headers.insert(name, value);
        }
    }

    const bool http10 = first.at(2) == "HTTP/1.0";
    const QByteArray connection = m_request.headers.value("connection");
    m_closeAfter = hasToken(connection, "close") || (http10 && !hasToken(connection, "keep-alive"));
    m_chunked = hasToken(m_request.headers.value("transfer-encoding"), "chunked");
    m_contentLength = 0;
    // Chunked encoding wins over Content-Length. With neither, the length stays 0 and readBody()
    // finishes at once with an empty body.
    if (!m_chunked && m_request.headers.contains("content-length")) {
        bool ok = false;
        m_contentLength = m_request.headers.value("content-length").toLongLong(&ok);
        if (!ok || m_contentLength < 0) {
            reject(400);
            return false;
        }
    }
    if (m_contentLength > maxBodyBytes) {
        reject(413);
        return false;
    }
    // The client may hold its body back until this line arrives. It comes after the size check, so
    // an oversized Content-Length gets 413 instead.
    if (m_request.headers.value("expect").compare("100-continue", Qt::CaseInsensitive) == 0) {
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    m_upgrade = m_request.method == "GET"
        && hasToken(m_request.headers.value("connection"), "upgrade")
        && m_request.headers.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    if (m_inTransaction && !m_upgrade) {
        // Bytes read from here on are ours for good.
        m_socket->commitTransaction();
        m_inTransaction = false;
    }
    m_stage = Stage::Body;
    return true;
}

bool HttpConnection::readBody()
{
    // With Content-Length 5, 3 buffered bytes wait for more; of 8 bytes, 5 become the body and 3
    // stay as the start of the next request.
    if (!m_chunked) {
        if (m_buffer.size() < m_contentLength) {
            return false;
        }
        m_request.body = m_buffer.left(m_contentLength);
        m_buffer.remove(0, m_contentLength);
        m_stage = Stage::Waiting;
        return true;
    }
    // Chunked: decode from the start of the buffer each time until the last chunk is in.
    QByteArray body;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lineEnd = m_buffer.indexOf("\r\n", pos);
        if (lineEnd < 0) {
            return false;
        }
        QByteArray sizeText = m_buffer.mid(pos, lineEnd - pos);
        // Cuts off a chunk extension: "1a;x=y" becomes "1a", read as hexadecimal 26.
        sizeText
            = sizeText.left(sizeText.indexOf(';') < 0 ? sizeText.size() : sizeText.indexOf(';'));
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        // The total is checked before the data is in, so an oversized chunk is refused on its size
        // line.
        if (!ok || size < 0 || body.size() + size > maxBodyBytes) {
            reject(ok ? 413 : 400);
            return false;
        }
        pos = lineEnd + 2;
        if (size == 0) {
            // Trailers end with an empty line.
            const qsizetype trailerEnd
                = m_buffer.mid(pos, 2) == "\r\n" ? pos : m_buffer.indexOf("\r\n\r\n", pos);
            if (trailerEnd < 0) {
                return false;
            }
            // For "0\r\n\r\n" pos is already at the closing line and 2 bytes go. For "0\r\nA:
            // b\r\n\r\n" the match starts at the end of the trailer and 4 go.
            m_buffer.remove(0, trailerEnd + (trailerEnd == pos ? 2 : 4));
            m_request.body = body;
            m_stage = Stage::Waiting;
            return true;
        }
        // In "5\r\nhello\r\n" pos is 3 here, so 10 bytes are needed; pos then moves to 10, where
        // the next size line starts.
        if (m_buffer.size() < pos + size + 2) {
            return false;
        }
        body.append(m_buffer.mid(pos, size));
        pos += size + 2;
    }
}

// Works in every stage but Gone, so a parsing error can be answered before the request is
// complete.
void HttpConnection::reject(int status)
{
    if (m_stage == Stage::Gone) {
        return;
    }
    ScriptedReply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.body = reasonPhrase(status);
    writeReply(reply, true);
}

void HttpConnection::respond(const ScriptedReply& reply)
{
    if (m_stage != Stage::Waiting) {
        return;
    }
    if (reply.drop) {
        // Closing with no byte sent would let Qt's HTTP stack quietly send the request again
        // on a new connection; closing inside the promised body is seen as the connection
        // lost mid-reply, once.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
            + reasonPhrase(reply.status) + "\r\nContent-Length: "
            + QByteArray::number(reply.body.size() + 1) + "\r\n\r\n" + reply.body;
        // A body of "abc" is promised as 4 bytes and sent as 3. finished() follows from the
        // disconnected signal.
        m_socket->write(out);
        m_stage = Stage::Gone;
        m_socket->disconnectFromHost();
        return;
    }
    if (reply.trickleMs > 0) {
        trickle(reply);
        return;
    }
    writeReply(reply, m_closeAfter);
    // A closing reply has left the stage at Gone. The call is queued because respond() may run
    // inside the signal of takeRequest(), where a direct call would nest the parser.
    if (m_stage == Stage::Waiting) {
        m_stage = Stage::Headers;
        QMetaObject::invokeMethod(this, &HttpConnection::processBuffer, Qt::QueuedConnection);
    }
}

void HttpConnection::writeReply(const ScriptedReply& reply, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reasonPhrase(reply.status) + "\r\n";
    bool hasType = false;
    for (const auto& [name, value] : reply.headers) {
        hasType = hasType || name.compare("content-type", Qt::CaseInsensitive) == 0;
        out += name + ": " + value + "\r\n";
    }
    if (!hasType && !reply.contentType.isEmpty()) {
        out += "Content-Type: " + reply.contentType + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    out += reply.body;
    m_socket->write(out);
    if (close) {
        m_stage = Stage::Gone;
        m_socket->disconnectFromHost(); // after the pending bytes are written
    }
}

void HttpConnection::trickle(const ScriptedReply& reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + reasonPhrase(reply.status) + "\r\nContent-Type: " + reply.contentType
        + "\r\nContent-Length: " + QByteArray::number(reply.body.size())
        + "\r\nConnection: close\r\n\r\n";
    m_socket->write(out);
    // Nothing more is read on this connection; the timer goes with it.
    m_stage = Stage::Gone;
    auto* timer = new QTimer(this);
    // The lambda owns a copy of the body and a counter. With 3 bytes and trickleMs 100, they go
    // out at about 100, 200 and 300 ms, and the next tick stops the timer.
    connect(timer, &QTimer::timeout, this,
        [this, timer, body = reply.body, sent = qsizetype(0)]() mutable {
            if (!m_socket || sent >= body.size()) {
                timer->stop();
                return;
            }
            m_socket->write(body.mid(sent, 1));
            ++sent;
            Q_EMIT trickled();
        });
    timer->start(int(reply.trickleMs));
}

void HttpConnection::drop()
{
    if (m_stage == Stage::Gone) {
        return;
    }
    m_stage = Stage::Gone;
    // Discards unsent bytes, unlike disconnectFromHost(). The disconnected signal may already have
    // led to finish(), whose flag keeps the second call silent.
    m_socket->abort();
    finish();
}

// The order matters: our slots are detached first, so the rollback cannot feed the bytes back to
// onReadyRead(). Clearing the parent keeps the socket alive when this object is deleted; the
// caller then owns it.
QSslSocket* HttpConnection::takeSocket()
{
    QSslSocket* socket = m_socket;
    socket->disconnect(this);
    if (m_inTransaction) {
        socket->rollbackTransaction();
        m_inTransaction = false;
    }
    m_stage = Stage::Gone;
    m_socket = nullptr;
    socket->setParent(nullptr);
    finish();
    return socket;
}

void HttpConnection::finish()
{
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished();
    }
}

} // namespace vt::test
