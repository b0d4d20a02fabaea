#pragma once

#include "loopback_backend.h"

#include <QObject>

class QSslSocket;

namespace vt::test {

// One HTTP/1.1 connection of the loopback backend: parses requests one at a time and writes
// the replies the backend decides on, whenever it decides (so replies can wait or never
// come). A websocket upgrade is handed back untouched for QWebSocketServer to finish.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QSslSocket* socket, QObject* parent);
    ~HttpConnection() override;

    // Answers the request in progress and goes on with the next one.
    void respond(const ScriptedReply& reply);
    // Closes the connection at once, without an answer.
    void drop();
    // Answers with a plain error status and closes the connection.
    void reject(int status);
    // Gives up the socket of an upgrade request with its bytes unread, for the websocket
    // server. The connection is finished afterwards.
    [[nodiscard]] QSslSocket* takeSocket();

Q_SIGNALS:
    void requestReady(const vt::test::RecordedRequest& request);
    void upgradeReady(const vt::test::RecordedRequest& request);
    void finished();
    // One byte of a trickling reply went out.
    void trickled();

private:
    void onReadyRead();
    void processBuffer();
    // Tries to take one whole request off the buffer; false when more bytes are needed.
    bool takeRequest();
    bool readHeaders();
    bool readBody();
    void writeReply(const ScriptedReply& reply, bool close);
    void trickle(const ScriptedReply& reply);
    void finish();

    enum class Stage { Headers, Body, Waiting, Gone };
    QSslSocket* m_socket = nullptr;
    QByteArray m_buffer;
    Stage m_stage = Stage::Headers;
    bool m_inTransaction = false;
    bool m_closeAfter = false;
    bool m_chunked = false;
    bool m_upgrade = false;
    bool m_finished = false;
    qint64 m_contentLength = 0;
    RecordedRequest m_request;
};

} // namespace vt::test
