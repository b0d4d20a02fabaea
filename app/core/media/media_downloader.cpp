#include "core/media/media_downloader.h"

#include "core/media/media_error.h"
#include "core/media/private_folder.h"
#include "core/media/safe_file_name.h"
#include "core/net/network_access.h"
#include "core/net/reply_finished.h"
#include "core/util/json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUrl>

namespace vt {

namespace {

// Inactivity limit: a slow download that keeps moving is never cut off.
constexpr int kStallTimeoutMs = 30'000;

QString addressKey(const QString& url)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

} // namespace

MediaDownloader::MediaDownloader(QNetworkAccessManager& network, QString cacheRoot, QObject* parent)
    : QObject(parent)
    , m_network(&network)
    , m_root(std::move(cacheRoot))
{
}

bool MediaDownloader::isWebUrl(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString MediaDownloader::cachePathFor(const QString& url, const QString& fileName) const
{
    return media::pathInside(
        m_root + u'/' + addressKey(url.trimmed()), media::safeFileName(fileName));
}

QCoro::Task<QString> MediaDownloader::fetch(
    QString url, QString fileName, MediaFetchOptions options)
{
    url = url.trimmed();
    if (!isWebUrl(url)) {
        throw MediaError(QStringLiteral("不支持的地址：%1").arg(url));
    }
    const QString target = cachePathFor(url, fileName);
    // The user's own folders, owner-only: other users of the machine can neither read what
    // arrived nor plant a file for a later hit.
    media::ensurePrivateFolder(m_root);
    media::ensurePrivateFolder(QFileInfo(target).absolutePath());
    if (media::isPrivateFile(target) && QFileInfo(target).size() > 0) {
        co_return target;
    }
    if (!m_network) {
        throw MediaError(QStringLiteral("网络不可用"));
    }

    // A part file of its own per download, so two downloads of one address never mix.
    QFile part(target + u'.' + uuidV4().left(8) + QStringLiteral(".part"));
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly, media::kPrivateFile)) {
        throw MediaError(
            QStringLiteral("无法写入：%1（%2）").arg(part.fileName(), part.errorString()));
    }
    QNetworkRequest request { QUrl(url) };
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kStallTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    // The reply goes with this coroutine, even when its owner drops it half way; its manager
    // may have deleted it first.
    const auto releaseReply = qScopeGuard([owned = QPointer<QNetworkReply>(reply)] {
        if (owned) {
            owned->disconnect();
            owned->abort();
            owned->deleteLater();
        }
    });
    bool writeFailed = false;
    bool tooBig = false;
    bool stopped = false;
    qint64 written = 0;
    const qint64 maxBytes = options.maxBytes;
    // Checked as the body streams in, so an endless body never fills the disk.
    const auto take = [&part, &writeFailed, &tooBig, &written, maxBytes](const QByteArray& chunk) {
        if (maxBytes > 0 && written + chunk.size() > maxBytes) {
            tooBig = true;
            return false;
        }
        if (part.write(chunk) != chunk.size()) {
            writeFailed = true;
            return false;
        }
        written += chunk.size();
        return true;
    };
    connect(reply, &QNetworkReply::readyRead, reply, [reply, take]() {
        if (!take(reply->readAll())) {
            reply->abort();
        }
    });
    QObject stopScope; // the stop connection goes with this fetch, not with the reply
    if (options.stopWith) {
        connect(options.stopWith, &QObject::destroyed, &stopScope,
            [owned = QPointer<QNetworkReply>(reply), &stopped]() {
                stopped = true;
                if (owned) {
                    owned->abort();
                }
            });
    }
    const bool finished = co_await ReplyFinished(reply);
    if (!finished) {
        part.remove();
        throw MediaError(
            QStringLiteral("下载失败：%1（%2）").arg(url, QStringLiteral("网络不可用")));
    }
    if (reply->bytesAvailable() > 0 && !writeFailed && !tooBig) {
        take(reply->readAll());
    }
    part.close();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    QString failure;
    if (stopped) {
        failure = QStringLiteral("已取消");
    } else if (tooBig) {
        failure = QStringLiteral("超过大小上限");
    } else if (writeFailed) {
        failure = QStringLiteral("写入失败：") + part.errorString();
    } else if (reply->error() != QNetworkReply::NoError) {
        failure = reply->errorString();
    } else if (status != 200) {
        failure = QStringLiteral("HTTP %1").arg(status);
    } else if (part.size() == 0) {
        failure = QStringLiteral("内容为空");
    } else if (length.isValid() && length.toLongLong() != part.size()) {
        failure = QStringLiteral("内容不完整");
    }
    if (!failure.isEmpty()) {
        part.remove();
        throw MediaError(QStringLiteral("下载失败：%1（%2）").arg(url, failure));
    }
    // Another download of the same file may have finished first; its copy is as good.
    if (media::isPrivateFile(target) && QFileInfo(target).size() > 0) {
        part.remove();
        co_return target;
    }
    QFile::remove(target);
    if (!part.rename(target)) {
        part.remove();
        throw MediaError(QStringLiteral("无法保存：%1").arg(target));
    }
    co_return target;
}

} // namespace vt
