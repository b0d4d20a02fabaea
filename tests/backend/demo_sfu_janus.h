#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class QProcess;

namespace vt::test {

// A Janus gateway of our own: a config folder generated at start (the VideoRoom plugin and
// the HTTP transport only, the HTTP API on 127.0.0.1, RTP in a small fixed port range), the
// process tied to ours (it ends when we end), stopped and waited for by stop() or the
// destructor.
class JanusProcess {
public:
    JanusProcess();
    ~JanusProcess();
    JanusProcess(const JanusProcess&) = delete;
    JanusProcess& operator=(const JanusProcess&) = delete;

    // The RTP ports Janus may use.
    static constexpr int kRtpFirst = 20000;
    static constexpr int kRtpLast = 20099;

    // Whether the Debian `janus` program is installed.
    [[nodiscard]] static bool installed();
    // Starts Janus and waits until its HTTP API answers; false with `error` set otherwise.
    bool start(QString* error = nullptr);
    void stop();
    // Ends Janus at once, as a crash would: it says goodbye to nobody.
    void kill();
    [[nodiscard]] bool running() const;
    // "http://127.0.0.1:<port>/janus"
    [[nodiscard]] QString url() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

// A blocking client of Janus's HTTP API, enough for the VideoRoom flows the demo's SFU plane
// maps onto. Each call waits at most a few seconds; the demo answers one request at a time.
class JanusClient {
public:
    explicit JanusClient(QString url);

    // {"janus": "create"} -> the new Janus session id (0 on failure).
    qint64 createSession(QString* error);
    // Attaches a VideoRoom handle to the session (0 on failure).
    qint64 attach(qint64 session, QString* error);
    void destroySession(qint64 session);

    // A synchronous plugin request: the plugin's "data" (empty with `error` set on failure).
    QJsonObject request(qint64 session, qint64 handle, const QJsonObject& body, QString* error);
    // An asynchronous plugin message (with a description or none): waits for its event and
    // returns the whole event ("plugindata", "jsep"); empty with `error` set on failure.
    QJsonObject message(qint64 session, qint64 handle, const QJsonObject& body,
        const std::optional<QPair<QString, QString>>& jsep, QString* error);

    // The events of the session that answered no request of ours (an offer the plugin made on
    // its own, a participant that left, media going up or down), oldest first, as far as they
    // arrived while we waited for our own; taken out of the inbox.
    QList<QJsonObject> takeEvents(qint64 session);

private:
    QJsonObject post(const QString& path, const QJsonObject& body, QString* error);
    QJsonObject waitEvent(qint64 session, const QString& transaction, QString* error);
    void keep(qint64 session, const QJsonObject& event);

    QString m_url;
    quint64 m_serial = 0;
    QHash<qint64, QList<QJsonObject>> m_inbox;
};

} // namespace vt::test
