#include "core/ws/ws_client.h"

#include "core/config/app_config.h"
#include "core/net/network_access.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/log_excerpt.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QWebSocket>

#include <QCoroSignal>

#include <utility>

namespace vt {

namespace {

// Settles one connect attempt: connected, failed, or abandoned after the time limit.
class OpenWatch : public QObject {
    Q_OBJECT
public:
    OpenWatch(QWebSocket* socket, Clock& clock, qint64 limitMs)
        : QObject(socket)
        , m_timer(clock.createTimer(this))
    {
        QObject::connect(socket, &QWebSocket::connected, this, [this] { finish(true, {}); });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket] { finish(false, socket->errorString()); });
        QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            const QString why = socket->errorString();
            finish(false, why.isEmpty() ? QStringLiteral("连接已关闭") : why);
        });
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &ClockTimer::timeout, this,
            [this, limitMs] { finish(false, QStringLiteral("连接超时（%1ms）").arg(limitMs)); });
        // The server may speak in the same breath as the handshake answer ("init"): keep what
        // arrives before the client has wired the channel.
        QObject::connect(socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { m_early << text; });
        m_timer->start(limitMs);
    }

    // Frames that arrived while the connect was settling; the watch stops listening.
    QStringList takeEarlyFrames(QWebSocket* socket)
    {
        QObject::disconnect(socket, nullptr, this, nullptr);
        return std::exchange(m_early, {});
    }

Q_SIGNALS:
    void settled(bool ok, const QString& error);

private:
    void finish(bool ok, const QString& error)
    {
        if (m_done) {
            return;
        }
        m_done = true;
        m_timer->stop();
        Q_EMIT settled(ok, error);
    }

    std::unique_ptr<ClockTimer> m_timer;
    bool m_done = false;
    QStringList m_early;
};

// Silences a channel at once and drops it on the next turn of the loop; a channel may be
// dropped from inside one of its own signals.
void discard(QWebSocket* socket)
{
    if (!socket) {
        return;
    }
    socket->disconnect();
    QMetaObject::invokeMethod(
        socket,
        [socket] {
            socket->abort();
            socket->deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace

WsClient::WsClient(QString url, Clock& clock, Connector connector, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_clock(clock)
    , m_connector(std::move(connector))
    , m_heartbeat(clock.createTimer(this))
    , m_reconnect(clock.createTimer(this))
    , m_rng(QRandomGenerator::global()->generate())
{
    QObject::connect(m_heartbeat.get(), &ClockTimer::timeout, this, &WsClient::onHeartbeat);
    m_reconnect->setSingleShot(true);
    QObject::connect(m_reconnect.get(), &ClockTimer::timeout, this, [this] {
        if (!m_closedByOwner) {
            auto task = connect(); // runs on by itself; a failure comes back here
        }
    });
}

WsClient::~WsClient()
{
    // Sockets are children: they go with us, after our connections are cut.
    m_disposed = true;
}

qint64 WsClient::backoffFor(int attempt)
{
    if (attempt <= 1) {
        return 1000;
    }
    const qint64 seconds = qint64(1) << std::min(attempt - 1, 16);
    return std::min<qint64>(seconds, 30) * 1000;
}

void WsClient::setStatus(WsStatus status)
{
    if (status == m_status || m_disposed) {
        return;
    }
    m_status = status;
    Q_EMIT statusChanged(status);
}

QCoro::Task<> WsClient::connect()
{
    if (m_disposed || m_status == WsStatus::connecting || m_status == WsStatus::connected) {
        co_return;
    }
    m_closedByOwner = false;
    setStatus(WsStatus::connecting);
    const quint64 generation = ++m_generation;
    // A channel left from before (ended by an error) is replaced, so it can no longer speak.
    teardownChannel(false);

    NetworkAccess::ensureTrustedCa();
    QWebSocket* socket = m_connector ? m_connector().release() : new QWebSocket();
    socket->setParent(this);
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxIncomingBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxIncomingBytes));
    m_pending = socket;
    auto* watch = new OpenWatch(socket, m_clock, kConnectTimeoutMs);
    QPointer<WsClient> self(this);
    QPointer<QWebSocket> guard(socket);
    socket->open(QUrl(m_url));

    const auto [ok, error] = co_await qCoro(watch, &OpenWatch::settled);
    if (!self) {
        co_return;
    }
    if (m_pending == socket) {
        m_pending = nullptr;
    }
    if (generation != m_generation || m_disposed || !guard) {
        // Superseded by close() or a newer connect: this channel must not live on.
        discard(guard);
        co_return;
    }
    const QStringList early = watch->takeEarlyFrames(socket);
    watch->deleteLater();
    if (!ok) {
        discard(socket);
        log::warn(u"[WS]", u"连接失败", error);
        handleDisconnected();
        co_return;
    }

    m_socket = socket;
    m_attempts = 0;
    m_lastFrameMs = m_clock.nowMs();
    wire(socket);
    setStatus(WsStatus::connected);
    m_heartbeat->start(kPingIntervalMs);
    for (const QString& text : early) {
        if (!self || m_socket != socket) {
            break;
        }
        onText(text);
    }
}

void WsClient::wire(QWebSocket* socket)
{
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, &WsClient::onText);
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
        [this](const QByteArray&) { m_lastFrameMs = m_clock.nowMs(); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket] { onChannelLost(socket, true); });
    QObject::connect(
        socket, &QWebSocket::disconnected, this, [this, socket] { onChannelLost(socket, false); });
}

void WsClient::onChannelLost(QWebSocket* socket, bool isError)
{
    // A dropped TCP connection reports both an error and the end of the stream; the first
    // one retires the channel, so the second finds it gone and counts nothing.
    if (socket != m_socket) {
        return;
    }
    if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
        log::warn(u"[WS]", u"报文过大，连接已关闭（1009）");
    } else if (isError) {
        log::warn(u"[WS]", u"连接出错", socket->errorString());
    }
    teardownChannel(false);
    handleDisconnected();
}

void WsClient::onText(const QString& text)
{
    m_lastFrameMs = m_clock.nowMs();
    auto event = WsEvent::tryParse(text, m_lateChecked);
    if (!event) {
        // Never the whole frame: it may be huge, or carry someone's message.
        log::warn(u"[WS]", u"无法解析的报文", log::excerpt(text));
        return;
    }
    Q_EMIT eventReceived(*event);
}

void WsClient::onHeartbeat()
{
    if (m_lastFrameMs && m_clock.nowMs() - *m_lastFrameMs > kSilenceLimitMs) {
        log::line(QStringLiteral("[WS] 心跳超时（70s 无报文），强制重连"));
        forceReconnect();
        return;
    }
    send(QJsonObject { { QStringLiteral("type"), QStringLiteral("ping") } });
}

void WsClient::handleDisconnected()
{
    m_heartbeat->stop();
    if (m_disposed) {
        return;
    }
    if (m_closedByOwner) {
        setStatus(WsStatus::closed);
        return;
    }
    setStatus(WsStatus::reconnecting);
    const int n = ++m_attempts;
    const qint64 delay = backoffFor(n) + std::uniform_int_distribution<int>(0, kMaxJitterMs)(m_rng);
    log::line(QStringLiteral("[WS] %1ms 后进行第 %2 次重连").arg(delay).arg(n));
    m_reconnect->stop();
    m_reconnect->start(delay);
}

void WsClient::forceReconnect()
{
    teardownChannel(false);
    handleDisconnected();
}

void WsClient::teardownChannel(bool graceful)
{
    m_heartbeat->stop();
    QWebSocket* socket = m_socket;
    m_socket = nullptr;
    if (!socket) {
        return;
    }
    socket->disconnect(this);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
        // Let the close handshake finish; give up on it after a while.
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        m_clock.singleShot(2000, socket, [socket] { discard(socket); });
        socket->close();
    } else {
        discard(socket);
    }
}

bool WsClient::send(const QJsonObject& frame)
{
    if (!m_socket || m_status != WsStatus::connected) {
        // Only the type: other fields may carry the session token.
        log::warn(u"[WS]", u"未连接，丢弃发送", json::asText(frame.value(QLatin1String("type"))));
        return false;
    }
    m_socket->sendTextMessage(QString::fromUtf8(json::encode(frame)));
    return true;
}

QCoro::Task<> WsClient::close(bool graceful)
{
    m_closedByOwner = true;
    ++m_generation;
    m_heartbeat->stop();
    m_reconnect->stop();
    if (m_pending) {
        // The connect coroutine resumes, sees the newer generation and drops the channel.
        QMetaObject::invokeMethod(m_pending, &QWebSocket::abort, Qt::QueuedConnection);
    }
    if (graceful && m_status == WsStatus::connected) {
        send(QJsonObject { { QStringLiteral("type"), QStringLiteral("close") } });
    }
    teardownChannel(graceful);
    setStatus(WsStatus::closed);
    co_return;
}

void WsClient::dispose()
{
    m_closedByOwner = true;
    ++m_generation;
    m_heartbeat->stop();
    m_reconnect->stop();
    if (m_pending) {
        QMetaObject::invokeMethod(m_pending, &QWebSocket::abort, Qt::QueuedConnection);
    }
    teardownChannel(false);
    m_disposed = true;
}

} // namespace vt

#include "ws_client.moc"
