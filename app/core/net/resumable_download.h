#pragma once

#include <QFileDevice>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>

class QNetworkAccessManager;

namespace vt {

// One request of a download into a ".part" file. When the part file already holds a start
// and resuming is asked for, only the rest is asked for by Range, and the answer's body is
// kept only when the server goes on from the part file's end (a 206 whose Content-Range
// starts there); a fresh download keeps only a 200's body. The body is handed to a writer on
// a pool thread as it streams in, never past the cap, and the round ends once the file is
// closed. The reply is awaited so that the network manager going first ends the round
// instead of hanging it, and it goes with this object. What the caller makes of the round
// (retries, checks of the length, the rename) is the caller's.
class ResumableDownload : public QObject {
    Q_OBJECT
public:
    struct Request {
        QUrl url;
        QString partPath;
        bool resume = false; // go on from what the part file holds
        bool createNew = false; // the part file must not exist yet; made before the request
        qint64 maxBytes = 0; // the part file never grows past this; 0: no cap
        QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        int transferTimeoutMs = 0; // Qt's inactivity limit of the reply; 0: none
    };

    // What one round saw.
    struct Result {
        bool opened = true; // false: a new part file could not be made (no request went)
        bool finished = true; // false: the reply went unfinished with its network manager
        bool accepted = false; // the answer's body went into the part file
        // A resumed request the server did not go on from the part file's end (it ignored the
        // range, answered another range, or had nothing past it): the part file is no good.
        bool restart = false;
        bool tooBig = false;
        std::optional<QString> cancelled; // the reason given to cancel()
        QString fileError;
        int status = 0;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorText;
        qint64 resumedFrom = 0; // what the part file held when the round began
        // The whole file's length that the answer declared (Content-Length, or the total of
        // a resumed answer's Content-Range).
        std::optional<qint64> declaredTotal;
        qint64 size = 0; // the part file's size after the round
    };

    ResumableDownload(QNetworkAccessManager* manager, Request request, QObject* parent = nullptr);
    ~ResumableDownload() override;

    // Runs the request once; completes when its reply has ended.
    QCoro::Task<Result> run();
    // Stops the round; the first reason given stays.
    void cancel(const QString& reason);

Q_SIGNALS:
    // The reply's progress: bytes of this answer, its length (-1 when unknown), and whether
    // its body goes into the part file.
    void progressed(qint64 received, qint64 answerTotal, bool kept);

private:
    void release();

    QPointer<QNetworkAccessManager> m_manager;
    Request m_request;
    QPointer<QNetworkReply> m_reply;
    std::optional<QString> m_cancelled;
};

} // namespace vt
