#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

class QSslServer;
class QWebSocket;
class QWebSocketServer;

namespace vt::test {

class HttpConnection;

// Holds back the replies that name it until the test opens it: a request kept open until a
// moment the test chooses, whatever the machine's speed.
class ReplyGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] bool isOpen() const { return m_open; }
    void open()
    {
        if (!m_open) {
            m_open = true;
            Q_EMIT opened();
        }
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

// What the backend answers to one HTTP request.
struct ScriptedReply {
    int status = 200;
    QByteArray body; // raw body (JSON text usually)
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 delayMs = 0; // answer after this long (real time)
    std::shared_ptr<ReplyGate> gate; // answer once this is open (then after delayMs)
    // Close the connection without a whole answer: the status line and headers go out, the
    // connection closes inside the body they promise (the client sees RemoteHostClosedError
    // and does not resend the request by itself).
    bool drop = false;
    // Send the status line and headers at once, then the body one byte every this many
    // milliseconds (real time) for as long as the client keeps the connection.
    qint64 trickleMs = 0;

    // {"code": code, "msg": msg, "data": data}; an empty msg is "ok" for code 0 and left out
    // otherwise.
    static ScriptedReply envelope(int code, const QJsonValue& data = {}, const QString& msg = {});
    static ScriptedReply json(const QJsonObject& body, int status = 200);
    // {"code": 0, "msg": "ok", "data": rows, "count": count}
    static ScriptedReply page(const QJsonArray& rows, qint64 count);
};

// One HTTP request as the backend received it.
struct RecordedRequest {
    QByteArray method;
    QString path; // without query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    // The body as an object ({} if not a JSON object).
    [[nodiscard]] QJsonObject json() const;

    // multipart/form-data parts: name -> (filename, content type, bytes)
    struct Part {
        QString name;
        QString fileName;
        QByteArray contentType;
        QByteArray data;
    };
    [[nodiscard]] QList<Part> parts() const;
    // The first part of that name (an empty part when there is none).
    [[nodiscard]] Part part(const QString& name) const;
};

// A real HTTPS + WSS server on 127.0.0.1 for tests and for running the client by hand.
// It trusts nothing of the client's: the client must trust caFile() to talk to it.
class LoopbackBackend : public QObject {
    Q_OBJECT
public:
    explicit LoopbackBackend(QObject* parent = nullptr);
    ~LoopbackBackend() override;

    // Generates the CA and server certificate (once per process) and listens on 127.0.0.1.
    bool start(quint16 port = 0);
    // Closes everything; start() may be called again (the same port too).
    void stop();
    [[nodiscard]] bool isListening() const;
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString host() const; // "127.0.0.1:<port>" (what VANTORELL_API_HOST takes)
    [[nodiscard]] QString caFile() const; // PEM path of the CA
    [[nodiscard]] QString apiBase() const; // "https://127.0.0.1:<port>"
    [[nodiscard]] QString wssUrl() const; // "wss://127.0.0.1:<port>/wss"

    // HTTP scripting. Unscripted POST paths answer {"code":0,"msg":"ok","data":null};
    // unscripted GET (and every other method) 404. Precedence for one request: the queue,
    // then the handler, then setReply, then the fallback, then a served file (GET), then the
    // default.
    void setReply(const QString& path, const ScriptedReply& reply); // every request to path
    void queueReply(const QString& path, const ScriptedReply& reply); // next request only (FIFO)
    void setHandler(
        const QString& path, std::function<ScriptedReply(const RecordedRequest&)> handler);
    void serveFile(const QString& path, const QByteArray& bytes, const QByteArray& contentType);
    void clearScripts();
    // A layer that answers from its own state (the demo backend) after every script of the
    // test; no answer (nullopt) passes the request on. clearScripts() keeps it.
    using Fallback = std::function<std::optional<ScriptedReply>(const RecordedRequest&)>;
    void setFallback(Fallback fallback);
    [[nodiscard]] QList<RecordedRequest> requests() const;
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests();

    // WebSocket: connections are numbered from 1 in order of arrival (numbers are not reused
    // after stop()/start()).
    [[nodiscard]] QList<int> connections() const;
    bool sendInitOnConnect = true; // send {"type":"init","client_id":"c<n>"} on connect
    bool answerPings = true; // answer the client's "ping" with "pong"
    bool refuseWebSockets = false; // reject upgrades with HTTP 403 (refused connect)
    bool holdWebSocketHandshake = false; // accept TCP/TLS but never finish the upgrade
    void push(const QJsonObject& frame, int connection = -1); // -1: all
    void pushText(const QByteArray& raw, int connection = -1); // unparsable frames too
    void closeConnection(int connection, bool abort = false); // abort: drop without a close frame
    void dropAllConnections();
    // The close code a connection ended with (as this side saw it), -1 while it is open.
    [[nodiscard]] int closeCodeOf(int connection) const;
    [[nodiscard]] QList<QPair<int, QJsonObject>> receivedFrames() const;
    // Text frames that were not a JSON object, as received.
    [[nodiscard]] QList<QPair<int, QByteArray>> receivedTexts() const;
    void clearFrames();
    // Upgrade requests to "/wss" seen so far, refused and held ones included.
    [[nodiscard]] int handshakeCount() const;
    // Body bytes sent so far by replies that trickle.
    [[nodiscard]] qint64 trickledBytes() const { return m_trickled; }
    // The client id that the "init" frame of a connection carries.
    [[nodiscard]] static QString clientIdFor(int connection);

Q_SIGNALS:
    void requestReceived(const vt::test::RecordedRequest& request);
    void clientConnected(int connection);
    void clientDisconnected(int connection);
    void frameReceived(int connection, const QJsonObject& frame);

private:
    void onEncrypted();
    void onRequest(HttpConnection* connection, const RecordedRequest& request);
    void onUpgrade(HttpConnection* connection, const RecordedRequest& request);
    void onWebSocket();
    void onText(int connection, const QString& text);
    [[nodiscard]] ScriptedReply replyFor(const RecordedRequest& request);
    [[nodiscard]] QList<QWebSocket*> targets(int connection) const;

    QSslServer* m_server = nullptr;
    QWebSocketServer* m_wsServer = nullptr;
    quint16 m_port = 0;
    QList<QPointer<HttpConnection>> m_http;
    QMap<int, QWebSocket*> m_sockets;
    QMap<int, int> m_closeCodes;
    int m_nextConnection = 1;
    int m_handshakes = 0;
    qint64 m_trickled = 0;

    QHash<QString, QList<ScriptedReply>> m_queued;
    QHash<QString, ScriptedReply> m_replies;
    QHash<QString, std::function<ScriptedReply(const RecordedRequest&)>> m_handlers;
    struct File {
        QByteArray bytes;
        QByteArray contentType;
    };
    QHash<QString, File> m_files;
    Fallback m_fallback;

    QList<RecordedRequest> m_requests;
    QList<QPair<int, QJsonObject>> m_frames;
    QList<QPair<int, QByteArray>> m_texts;
};

} // namespace vt::test

Q_DECLARE_METATYPE(vt::test::RecordedRequest)
