#include "core/net/resumable_download.h"

#include "core/net/reply_finished.h"

#include <QFile>
#include <QFileInfo>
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
    QFile file(partPath);
    if (m_request.createNew
        && !file.open(QIODevice::WriteOnly | QIODevice::NewOnly, m_request.permissions)) {
        result.opened = false;
        result.fileError = file.errorString();
        co_return result;
    }
    const qint64 have
        = m_request.resume && !m_request.createNew && QFile::exists(partPath) ? file.size() : 0;
    result.resumedFrom = have;
    if (!m_manager || m_cancelled) {
        result.finished = m_manager != nullptr;
        result.cancelled = m_cancelled;
        result.size = QFileInfo(partPath).exists() ? QFileInfo(partPath).size() : 0;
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
    QPointer<ResumableDownload> self(this);

    bool decided = false;
    const qint64 maxBytes = m_request.maxBytes;
    const QFileDevice::Permissions permissions = m_request.permissions;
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
    // Checked as the body streams in, so an endless body never fills the disk.
    const auto take = [&result, &file, reply, have, maxBytes, permissions](const QByteArray& data) {
        if (!result.accepted || data.isEmpty() || result.tooBig || !result.fileError.isEmpty()) {
            return;
        }
        if (!file.isOpen()) {
            const QIODevice::OpenMode mode = have > 0 ? QIODevice::WriteOnly | QIODevice::Append
                                                      : QIODevice::WriteOnly | QIODevice::Truncate;
            if (!file.open(mode, permissions)) {
                result.fileError = file.errorString();
                reply->abort();
                return;
            }
        }
        if (maxBytes > 0 && file.size() + data.size() > maxBytes) {
            result.tooBig = true;
            reply->abort();
            return;
        }
        if (file.write(data) != data.size()) {
            result.fileError = file.errorString();
            reply->abort();
        }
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
        file.close();
        result.finished = false;
        co_return result;
    }
    if (!finished) {
        // The reply went with its manager: nothing of it may be touched.
        file.close();
        result.finished = false;
        result.cancelled = m_cancelled;
        result.size = QFileInfo::exists(partPath) ? QFileInfo(partPath).size() : 0;
        co_return result;
    }
    decide();
    // An aborted reply is closed: nothing is left to read.
    if (reply->isOpen() && reply->bytesAvailable() > 0) {
        take(reply->readAll());
    }
    file.close();
    reply->disconnect(&scope);
    result.cancelled = m_cancelled;
    result.status = statusOf(reply);
    result.error = reply->error();
    result.errorText = reply->errorString();
    const QByteArray contentRange = reply->rawHeader("content-range");
    result.declaredTotal = have > 0
        ? positiveNumber(contentRange.mid(contentRange.lastIndexOf('/') + 1))
        : positiveNumber(reply->rawHeader("content-length"));
    result.size = QFileInfo::exists(partPath) ? QFileInfo(partPath).size() : 0;
    m_reply.clear();
    co_return result;
}

} // namespace vt
