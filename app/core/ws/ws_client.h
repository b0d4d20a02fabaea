#pragma once

#include "core/ws/ws_event.h"
#include "core/ws/ws_status.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <random>

class QWebSocket;

namespace vt {

class Clock;
class ClockTimer;

// One websocket connection to the backend: connects, pings every 25 s, treats 70 s without
// any frame as a dead connection, reconnects with a capped exponential backoff, parses text
// frames into WsEvents and sends JSON frames. All timing runs on the Clock.
class WsClient : public QObject {
    Q_OBJECT
public:
    // Makes the socket for one connect attempt (the default is a plain QWebSocket).
    using Connector = std::function<std::unique_ptr<QWebSocket>()>;

    static constexpr qint64 kPingIntervalMs = 25'000;
    static constexpr qint64 kSilenceLimitMs = 70'000;
    static constexpr qint64 kConnectTimeoutMs = 15'000;
    static constexpr int kMaxJitterMs = 299;
    // Far above any real frame (a few kilobytes); a bigger frame or message closes the
    // connection with 1009 ("too big") before it is read into memory, and a reconnect follows.
    static constexpr qint64 kMaxIncomingBytes = 8 * 1024 * 1024;

    WsClient(QString url, Clock& clock, Connector connector = {}, QObject* parent = nullptr);
    ~WsClient() override;

    // Opens the connection; never throws. Ignored while connecting or connected. A connect
    // that completes after close() or after a newer connect is closed at once.
    QCoro::Task<> connect();
    // One JSON text frame; false (and nothing queued) when not connected.
    bool send(const QJsonObject& frame);
    // Ends the connection for good ("close" is sent first when graceful and connected).
    QCoro::Task<> close(bool graceful = true);
    // Ends everything; no signal is emitted afterwards.
    void dispose();

    // Frames of these types reach their handlers on a quick look at their "type" alone
    // (WsEvent::tryParse): their handlers decode every frame anyway, off this thread, and
    // refuse one that reads malformed().
    void setLateCheckedTypes(QSet<QString> types) { m_lateChecked = std::move(types); }

    [[nodiscard]] WsStatus status() const { return m_status; }
    [[nodiscard]] const QString& url() const { return m_url; }
    [[nodiscard]] int attempts() const { return m_attempts; }

    // The reconnect delay before jitter: 1 s for n <= 1, then 2^(n-1) s capped at 30 s.
    [[nodiscard]] static qint64 backoffFor(int attempt);

Q_SIGNALS:
    void eventReceived(const vt::WsEvent& event);
    // Only on a real change.
    void statusChanged(vt::WsStatus status);

private:
    void setStatus(WsStatus status);
    void onText(const QString& text);
    void onHeartbeat();
    void handleDisconnected();
    // The open channel ended (an error, the end of the stream, or both): one loss, one attempt.
    void onChannelLost(QWebSocket* socket, bool isError);
    void forceReconnect();
    void teardownChannel(bool graceful);
    void wire(QWebSocket* socket);

    QString m_url;
    Clock& m_clock;
    Connector m_connector;
    WsStatus m_status = WsStatus::idle;
    QPointer<QWebSocket> m_socket; // the open channel
    QPointer<QWebSocket> m_pending; // the channel being opened
    std::unique_ptr<ClockTimer> m_heartbeat;
    std::unique_ptr<ClockTimer> m_reconnect;
    int m_attempts = 0;
    bool m_closedByOwner = false;
    bool m_disposed = false;
    quint64 m_generation = 0;
    std::optional<qint64> m_lastFrameMs;
    std::mt19937 m_rng;
    QSet<QString> m_lateChecked;
};

// The engine's main connection, on AppConfig's websocket address.
} // namespace vt
