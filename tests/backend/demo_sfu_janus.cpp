/*
 * Runs a private Janus gateway as a child process and talks to it in blocking HTTP exchanges.
 * Starting it means choosing a port, writing the config into a temporary directory, launching the
 * program and polling until the HTTP API answers. The client side creates a session, attaches a
 * VideoRoom handle and then talks to the plugin in two ways. A synchronous request finds its
 * result in the POST reply, while an asynchronous message gets an acknowledgement first and then
 * long-polls for the event with its transaction number. Events met on the way that match no wait
 * are stored per session until the caller takes them.
 */
#include "demo_sfu_janus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <sys/prctl.h>

namespace vt::test {

namespace {

// Milliseconds allowed for connecting, for a POST reply, for the event of a message and for the
// process to start; each of these has the limit to itself, so message() can take longer than this
// in total.
constexpr int kRequestMs = 5000;

// WriteOnly truncates, so a second start() in the same directory replaces the config that held the
// earlier port. A short write counts as failure.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

quint16 freePort()
{
    // Listening on port 0 lets the system pick an unused port. The probe closes when it goes out
    // of scope, which leaves the number for Janus to bind; 0 stands for failure.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

// One HTTP/1.0 exchange on a fresh connection; the body of a 200 answer, or nullopt.
std::optional<QByteArray> httpExchange(
    const QUrl& url, const QByteArray& method, const QByteArray& body, int waitMs, QString* error)
{
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
    if (!socket.waitForConnected(kRequestMs)) {
        if (error) {
            *error = QStringLiteral("Janus 连不上：") + socket.errorString();
        }
        return std::nullopt;
    }
    QByteArray head = method + ' ' + url.path(QUrl::FullyEncoded).toUtf8();
    if (url.hasQuery()) {
        head += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    }
    // HTTP/1.0 without keep-alive makes the server close the connection after its reply, and the
    // read loop takes that close as the end of the body.
    head += " HTTP/1.0\r\nHost: " + url.host().toUtf8() + "\r\nContent-Type: application/json"
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket.write(head + body);
    QByteArray reply;
    QDeadlineTimer deadline(waitMs);
    // The loop ends when the peer closes or the time is up; it does not look at Content-Length.
    // The minimum of 1 ms covers a deadline that runs out between the check and the wait.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            reply += socket.readAll();
        }
    }
    // Bytes that arrived together with the close are still in the socket's buffer after the loop.
    reply += socket.readAll();
    // A connection still open here means the deadline passed. What was received is dropped,
    // because without the close nothing shows that it is whole.
    if (socket.state() == QAbstractSocket::ConnectedState) {
        socket.abort();
        if (error) {
            *error = QStringLiteral("Janus 没有按时回答");
        }
        return std::nullopt;
    }
    const qsizetype split = reply.indexOf("\r\n\r\n");
    if (!reply.startsWith("HTTP/") || split < 0) {
        if (error) {
            *error = QStringLiteral("Janus 的回答不完整");
        }
        return std::nullopt;
    }
    // "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200" and "OK", so the code is item 1. Below,
    // value(1) gives an empty text instead of failing when the line has no second item.
    const QList<QByteArray> status = reply.left(reply.indexOf("\r\n")).split(' ');
    if (status.size() < 2 || status.at(1) != "200") {
        if (error) {
            *error = QStringLiteral("Janus 回答了 HTTP ") + QString::fromUtf8(status.value(1));
        }
        return std::nullopt;
    }
    // The 4 skips the blank line's "\r\n\r\n" itself.
    return reply.mid(split + 4);
}

// Janus reports its own refusals inside a 200 answer, as an "error" object with "code" and
// "reason", so httpExchange() lets them through and post() turns them into text here.
QString janusError(const QJsonObject& reply)
{
    const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
    return QStringLiteral("Janus 拒绝了：") + QString::number(error.value(u"code").toInt())
        + QLatin1Char(' ') + error.value(u"reason").toString();
}

} // namespace

// The constructor and destructor are defined here because the header only forward-declares
// QProcess, and destroying the unique_ptr needs the full type.
JanusProcess::JanusProcess() = default;

JanusProcess::~JanusProcess()
{
    stop();
}

bool JanusProcess::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("janus")).isEmpty();
}

// Returns true only after the HTTP API has answered once, so a client may be used right away. Each
// failure after the launch clears m_process again, and a later call can start afresh in the same
// directory.
bool JanusProcess::start(QString* error)
{
    auto fail = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    // A second call while Janus runs changes nothing and keeps the port.
    if (running()) {
        return true;
    }
    const QString janus = QStandardPaths::findExecutable(QStringLiteral("janus"));
    if (janus.isEmpty()) {
        return fail(QStringLiteral("没有安装 janus"));
    }
    if (!m_dir.isValid()) {
        return fail(QStringLiteral("建不了 Janus 的配置目录"));
    }
    // Each launch takes a new port, so url() has to be read after start(); a JanusClient built
    // from an older address keeps that address.
    m_port = freePort();
    if (m_port == 0) {
        return fail(QStringLiteral("找不到空闲端口"));
    }
    const QString dir = m_dir.path();
    // Everything but the VideoRoom plugin and the HTTP transport stays off.
    const QByteArray general = "general: {\n"
                               "  configs_folder = \""
        + dir.toUtf8()
        + "\"\n"
          "  log_to_stdout = true\n"
          "  debug_level = 3\n"
          "  session_timeout = 0\n"
          "  admin_secret = \"\"\n"
          "}\n"
          "media: {\n"
          "  rtp_port_range = \""
        + QByteArray::number(kRtpFirst) + '-' + QByteArray::number(kRtpLast)
        + "\"\n"
          "}\n"
          "nat: {\n"
          "  nice_debug = false\n"
          "  ignore_mdns = true\n"
          "}\n"
          "plugins: {\n"
          "  disable = \"libjanus_audiobridge.so,libjanus_duktape.so,libjanus_echotest.so,"
          "libjanus_lua.so,libjanus_nosip.so,libjanus_recordplay.so,libjanus_sip.so,"
          "libjanus_streaming.so,libjanus_textroom.so,libjanus_videocall.so,"
          "libjanus_voicemail.so\"\n"
          "}\n"
          "transports: {\n"
          "  disable = \"libjanus_mqtt.so,libjanus_nanomsg.so,libjanus_pfunix.so,"
          "libjanus_rabbitmq.so,libjanus_websockets.so\"\n"
          "}\n"
          "loggers: {\n"
          "  disable = \"libjanus_jsonlog.so\"\n"
          "}\n"
          "events: {\n"
          "  broadcast = false\n"
          "}\n";
    // The port and the base path here must agree with what url() builds.
    const QByteArray http = "general: {\n"
                            "  json = \"compact\"\n"
                            "  base_path = \"/janus\"\n"
                            "  http = true\n"
                            "  port = "
        + QByteArray::number(m_port)
        + "\n"
          "  ip = \"127.0.0.1\"\n"
          "  https = false\n"
          "}\n"
          "admin: {\n"
          "  admin_http = false\n"
          "  admin_https = false\n"
          "}\n";
    // Numeric ids are needed: room numbers are sent as integers, and feed ids are read back with
    // toInteger(), which would give 0 for a string.
    const QByteArray videoroom = "general: {\n"
                                 "  string_ids = false\n"
                                 "}\n";
    // Janus finds the transport and plugin settings by these file names in the config folder. All
    // three must be written before the process starts, as it reads them while loading.
    if (!writeText(dir + QStringLiteral("/janus.jcfg"), general)
        || !writeText(dir + QStringLiteral("/janus.transport.http.jcfg"), http)
        || !writeText(dir + QStringLiteral("/janus.plugin.videoroom.jcfg"), videoroom)) {
        return fail(QStringLiteral("写不了 Janus 的配置"));
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(janus);
    m_process->setArguments({ QStringLiteral("-C"), dir + QStringLiteral("/janus.jcfg"),
        QStringLiteral("-F"), dir, QStringLiteral("-o") });
    // Output goes to a file instead of a pipe, so nobody has to drain it while Janus runs, and the
    // failure path below can quote its end.
    m_process->setStandardOutputFile(dir + QStringLiteral("/janus.log"));
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Janus never outlives us, whatever ends us.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start();
    if (!m_process->waitForStarted(kRequestMs)) {
        m_process.reset();
        return fail(QStringLiteral("Janus 起不来"));
    }
    const QUrl info(url() + QStringLiteral("/info"));
    // 15 seconds for the whole start-up. One probe waits at most 1 second for its reply, so a
    // gateway that accepts but does not answer yet is asked again.
    QDeadlineTimer deadline(15'000);
    while (!deadline.hasExpired()) {
        // A process that ended, for example over its config, is noticed here without waiting for
        // the deadline. The last 600 bytes of the log go into the error text.
        if (m_process->state() != QProcess::Running) {
            QFile log(dir + QStringLiteral("/janus.log"));
            log.open(QIODevice::ReadOnly);
            const QString tail = QString::fromUtf8(log.readAll().right(600));
            stop();
            return fail(QStringLiteral("Janus 退出了：") + tail);
        }
        // Refused connections are normal while Janus is loading, so their error text is not
        // collected.
        if (httpExchange(info, "GET", {}, 1000, nullptr)) {
            return true;
        }
        // A refused connection fails at once; without the pause this loop would spin.
        QThread::msleep(50);
    }
    stop();
    return fail(QStringLiteral("Janus 的 HTTP 接口没有就绪"));
}

void JanusProcess::stop()
{
    if (!m_process) {
        return;
    }
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // Janus gets 5 seconds to finish after SIGTERM, then it is killed. Waiting before reset()
        // means the process has normally gone by the time the QProcess object is destroyed.
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
}

void JanusProcess::kill()
{
    if (!m_process) {
        return;
    }
    if (m_process->state() != QProcess::NotRunning) {
        // SIGKILL cannot be handled, so Janus closes no session and sends nothing to its peers,
        // unlike in stop().
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

// False also while the process is still starting, and after it ended by itself even though
// m_process is still set.
bool JanusProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString JanusProcess::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/janus").arg(m_port);
}

JanusClient::JanusClient(QString url)
    : m_url(std::move(url))
{
}

// An empty object is the failure signal the other methods rely on, whether the exchange failed or
// Janus answered with an error. `path` is appended to the base address: empty for the gateway,
// "/session" or "/session/handle" below it.
QJsonObject JanusClient::post(const QString& path, const QJsonObject& body, QString* error)
{
    const auto bytes = httpExchange(QUrl(m_url + path), "POST",
        QJsonDocument(body).toJson(QJsonDocument::Compact), kRequestMs, error);
    if (!bytes) {
        return {};
    }
    const QJsonObject reply = QJsonDocument::fromJson(*bytes).object();
    if (reply.value(u"janus").toString() == u"error") {
        if (error) {
            *error = janusError(reply);
        }
        return {};
    }
    return reply;
}

// The id sits in "data"; after a failed post() the lookups run on an empty object and end in 0.
// This client sends no keep-alives: a gateway started by JanusProcess has session_timeout 0, which
// leaves its sessions open until destroySession().
qint64 JanusClient::createSession(QString* error)
{
    const QJsonObject reply = post({},
        { { QStringLiteral("janus"), QStringLiteral("create") },
            { QStringLiteral("transaction"), QString::number(++m_serial) } },
        error);
    return reply.value(u"data").toObject().value(u"id").toInteger();
}

qint64 JanusClient::attach(qint64 session, QString* error)
{
    const QJsonObject reply = post(QStringLiteral("/%1").arg(session),
        { { QStringLiteral("janus"), QStringLiteral("attach") },
            { QStringLiteral("plugin"), QStringLiteral("janus.plugin.videoroom") },
            { QStringLiteral("transaction"), QString::number(++m_serial) } },
        error);
    return reply.value(u"data").toObject().value(u"id").toInteger();
}

void JanusClient::destroySession(qint64 session)
{
    // Callers can pass on the 0 of a failed createSession() without checking it first.
    if (session == 0) {
        return;
    }
    m_inbox.remove(session);
    // The session may be gone on the gateway already, and nobody could act on the failure, so the
    // text is thrown away.
    QString ignored;
    post(QStringLiteral("/%1").arg(session),
        { { QStringLiteral("janus"), QStringLiteral("destroy") },
            { QStringLiteral("transaction"), QString::number(++m_serial) } },
        &ignored);
}

QJsonObject JanusClient::request(
    qint64 session, qint64 handle, const QJsonObject& body, QString* error)
{
    const QJsonObject reply = post(QStringLiteral("/%1/%2").arg(session).arg(handle),
        { { QStringLiteral("janus"), QStringLiteral("message") },
            { QStringLiteral("transaction"), QString::number(++m_serial) },
            { QStringLiteral("body"), body } },
        error);
    // For synchronous requests such as "exists" or "create" the plugin's result is in the POST
    // reply itself, so no event has to be awaited.
    const QJsonObject data = reply.value(u"plugindata").toObject().value(u"data").toObject();
    // The plugin's refusals come inside a successful Janus reply, as "error" in its data. With an
    // empty reply, post() has already set the error.
    if (!reply.isEmpty() && data.contains(u"error")) {
        if (error) {
            *error = QStringLiteral("VideoRoom 拒绝了：") + data.value(u"error").toString();
        }
        return {};
    }
    return data;
}

QJsonObject JanusClient::message(qint64 session, qint64 handle, const QJsonObject& body,
    const std::optional<QPair<QString, QString>>& jsep, QString* error)
{
    // m_serial also numbers the polls, so no two transactions of this client are equal and the
    // text identifies one event.
    const QString transaction = QString::number(++m_serial);
    QJsonObject message { { QStringLiteral("janus"), QStringLiteral("message") },
        { QStringLiteral("transaction"), transaction }, { QStringLiteral("body"), body } };
    if (jsep) {
        // Every candidate is in the description already: nothing trickles after it.
        message.insert(QStringLiteral("jsep"),
            QJsonObject { { QStringLiteral("type"), jsep->first },
                { QStringLiteral("sdp"), jsep->second }, { QStringLiteral("trickle"), false } });
    }
    // This reply only acknowledges the message; the outcome follows as an event on the session.
    const QJsonObject ack = post(QStringLiteral("/%1/%2").arg(session).arg(handle), message, error);
    if (ack.isEmpty()) {
        return {};
    }
    const QJsonObject event = waitEvent(session, transaction, error);
    const QJsonObject data = event.value(u"plugindata").toObject().value(u"data").toObject();
    if (data.contains(u"error")) {
        if (error) {
            *error = QStringLiteral("VideoRoom 拒绝了：") + data.value(u"error").toString();
        }
        return {};
    }
    return event;
}

QList<QJsonObject> JanusClient::takeEvents(qint64 session)
{
    // take() also removes the entry, so a second call returns an empty list until another wait
    // stores something.
    return m_inbox.take(session);
}

void JanusClient::keep(qint64 session, const QJsonObject& event)
{
    // Keep-alives and acks carry nothing; a session nobody reads keeps only its latest events.
    const QString kind = event.value(u"janus").toString();
    if (kind == u"keepalive" || kind == u"ack") {
        return;
    }
    QList<QJsonObject>& inbox = m_inbox[session];
    inbox.append(event);
    // The 65th event pushes out the oldest one.
    if (inbox.size() > 64) {
        inbox.removeFirst();
    }
}

QJsonObject JanusClient::waitEvent(qint64 session, const QString& transaction, QString* error)
{
    // An earlier wait may have collected it already.
    auto inbox = m_inbox.find(session);
    if (inbox != m_inbox.end()) {
        for (qsizetype i = 0; i < inbox->size(); ++i) {
            // Both conditions are needed: only an "event" carries the plugin's result.
            if (inbox->at(i).value(u"transaction").toString() == transaction
                && inbox->at(i).value(u"janus").toString() == u"event") {
                return inbox->takeAt(i);
            }
        }
    }
    QDeadlineTimer deadline(kRequestMs);
    while (!deadline.hasExpired()) {
        // A long poll: Janus holds the request until the session has something to tell, then
        // returns up to 10 events at once. `rid` differs on each poll.
        const QUrl poll(m_url + QStringLiteral("/%1?maxev=10&rid=%2").arg(session).arg(++m_serial));
        // The poll gets the time that is left, but at least 200 ms, so one begun just before the
        // deadline still has a chance to return what is waiting.
        const auto bytes = httpExchange(
            poll, "GET", {}, static_cast<int>(qMax<qint64>(200, deadline.remainingTime())), error);
        if (!bytes) {
            return {};
        }
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
        // The reply may be an array or a single object; both are brought into one shape.
        const QJsonArray events = doc.isArray() ? doc.array() : QJsonArray { doc.object() };
        std::optional<QJsonObject> found;
        // The loop goes on after the match, because Janus has handed over the whole batch and will
        // not send the rest again.
        for (const QJsonValue& e : events) {
            const QJsonObject event = e.toObject();
            if (!found && event.value(u"janus").toString() == u"event"
                && event.value(u"transaction").toString() == transaction) {
                found = event;
            } else {
                // Everything else in the batch is the session's too: kept for its owner.
                keep(session, event);
            }
        }
        if (found) {
            return *found;
        }
    }
    if (error) {
        *error = QStringLiteral("Janus 没有按时回事件");
    }
    return {};
}

} // namespace vt::test
