#include "core/net/resumable_download.h"

#include "core/net/part_file_writer.h"
#include "core/net/reply_finished.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QScopeGuard>

namespace vt {

namespace {

std::optional<qint64> positiveNumber(const QByteArray& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
}

// Where a Content-Range ("bytes <from>-<to>/<total>") starts; none when it names no start.
std::optional<qint64> rangeStart(const QByteArray& header)
{
    const QByteArray text = header.trimmed();
    if (!text.toLower().startsWith("bytes ")) {
        return std::nullopt;
    }
    const QByteArray range = text.mid(6).trimmed();
    const qsizetype dash = range.indexOf('-');
    bool ok = false;
    const qint64 from = dash > 0 ? range.left(dash).toLongLong(&ok) : -1;
    return ok && from >= 0 ? std::optional<qint64>(from) : std::nullopt;
}

int statusOf(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

ResumableDownload::ResumableDownload(
    QNetworkAccessManager* manager, Request request, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_request(std::move(request))
{
}

ResumableDownload::~ResumableDownload()
{
    release();
}

void ResumableDownload::release()
{
    // Its manager may have deleted the reply first. The round waiting on it is woken by its
    // end, so its connections stay.
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply.clear();
        reply->abort();
        reply->deleteLater();
    }
}

void ResumableDownload::cancel(const QString& reason)
{
    if (m_cancelled) {
        return;
    }
    m_cancelled = reason;
    if (m_reply) {
        m_reply->abort();
    }
}

QCoro::Task<ResumableDownload::Result> ResumableDownload::run()
{
    Result result;
    const QString partPath = m_request.partPath;
    const auto sizeNow
        = [&partPath] { return QFileInfo::exists(partPath) ? QFileInfo(partPath).size() : 0; };
    const qint64 have = m_request.resume && !m_request.createNew && QFile::exists(partPath)
        ? QFile(partPath).size()
        : 0;
    // The file is made, opened and written on a pool thread: a slow disk never holds up the
    // thread the reply arrives on. Every way out waits for it to close, so the caller finds
    // the part file as the round left it.
    PartFileWriter writer(partPath,
        have > 0 ? QIODevice::WriteOnly | QIODevice::Append
                 : QIODevice::WriteOnly | QIODevice::Truncate,
        m_request.permissions);
    QPointer<ResumableDownload> self(this);
    if (m_request.createNew) {
        QFuture<QString> making = writer.create();
        result.fileError = co_await making;
        if (!result.fileError.isEmpty()) {
            result.opened = false;
            co_return result;
        }
        if (!self) {
            result.finished = false;
            QFuture<QString> closing = writer.close();
            co_await closing;
            co_return result;
        }
    }
    result.resumedFrom = have;
    if (!m_manager || m_cancelled) {
        result.finished = m_manager != nullptr;
        result.cancelled = m_cancelled;
        QFuture<QString> closing = writer.close();
        co_await closing;
        result.size = sizeNow();
        co_return result;
    }

    QNetworkRequest request(m_request.url);
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (m_request.transferTimeoutMs > 0) {
        request.setTransferTimeout(m_request.transferTimeoutMs);
    }
    if (have > 0) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(have) + '-');
    }
    QNetworkReply* reply = m_manager->get(request);
    m_reply = reply;
    // The reply goes with this round, even when its caller drops it half way.
    const auto releaseReply = qScopeGuard([owned = QPointer<QNetworkReply>(reply)] {
        if (owned) {
            owned->disconnect();
            owned->abort();
            owned->deleteLater();
        }
    });
    QObject scope; // the round's connections reach its locals: they end with it

    bool decided = false;
    const qint64 maxBytes = m_request.maxBytes;
    // The answer is judged once, on its status line.
    const auto decide = [&decided, &result, reply, have]() {
        if (decided || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            return;
        }
        decided = true;
        const int status = statusOf(reply);
        if (have > 0) {
            // A 206 that does not go on from the part file's end would splice two pieces
            // together: it counts as a server that ignores the range.
            result.accepted
                = status == 206 && rangeStart(reply->rawHeader("content-range")) == have;
            // A server that ignores the range (or finds nothing past the part file, as after
            // a run killed just before the rename) leaves a part file that is no good.
            result.restart = !result.accepted && ((status >= 200 && status < 300) || status == 416);
        } else {
            result.accepted = status == 200;
        }
        // The body of a 2xx is not wanted; a 416 has none and ends by itself.
        if (result.restart && status != 416) {
            reply->abort();
        }
    };
    // The writer's first failure stops the reply; nothing more is handed over.
    bool writeFailed = false;
    QFutureWatcher<void> failure;
    connect(&failure, &QFutureWatcherBase::finished, &scope,
        [&failure, &writeFailed, owned = QPointer<QNetworkReply>(reply)] {
            if (failure.isCanceled()) {
                return;
            }
            writeFailed = true;
            if (owned && !owned->isFinished()) {
                owned->abort();
            }
        });
    failure.setFuture(writer.failed());
    // The cap is checked as the body streams in, so an endless body never fills the disk.
    qint64 handed = 0;
    const auto take
        = [&result, &writer, &handed, &writeFailed, reply, have, maxBytes](QByteArray data) {
              if (!result.accepted || data.isEmpty() || result.tooBig || writeFailed) {
                  return;
              }
              if (maxBytes > 0 && have + handed + data.size() > maxBytes) {
                  result.tooBig = true;
                  reply->abort();
                  return;
              }
              handed += data.size();
              writer.write(std::move(data));
          };
    connect(reply, &QNetworkReply::metaDataChanged, &scope, decide);
    connect(reply, &QNetworkReply::readyRead, &scope, [reply, decide, take]() {
        decide();
        take(reply->readAll());
    });
    connect(reply, &QNetworkReply::downloadProgress, &scope,
        [self, &result](qint64 received, qint64 total) {
            if (self) {
                Q_EMIT self->progressed(received, total, result.accepted);
            }
        });

    const bool finished = co_await ReplyFinished(reply);
    if (!self) {
        // Destroyed half way: its reply went with it.
        result.finished = false;
        QFuture<QString> closing = writer.close();
        result.fileError = co_await closing;
        co_return result;
    }
    if (!finished) {
        // The reply went with its manager: nothing of it may be touched.
        result.finished = false;
        result.cancelled = m_cancelled;
        QFuture<QString> closing = writer.close();
        result.fileError = co_await closing;
        result.size = sizeNow();
        co_return result;
    }
    decide();
    // An aborted reply is closed: nothing is left to read.
    if (reply->isOpen() && reply->bytesAvailable() > 0) {
        take(reply->readAll());
    }
    reply->disconnect(&scope);
    result.cancelled = m_cancelled;
    result.status = statusOf(reply);
    result.error = reply->error();
    result.errorText = reply->errorString();
    const QByteArray contentRange = reply->rawHeader("content-range");
    result.declaredTotal = have > 0
        ? positiveNumber(contentRange.mid(contentRange.lastIndexOf('/') + 1))
        : positiveNumber(reply->rawHeader("content-length"));
    m_reply.clear();
    // Neither this object nor the reply is touched past here: either may go meanwhile.
    QFuture<QString> closing = writer.close();
    result.fileError = co_await closing;
    result.size = sizeNow();
    co_return result;
}

} // namespace vt
