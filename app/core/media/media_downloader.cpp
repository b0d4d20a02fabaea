/*
 * Downloads a web address into a private cache folder and returns the local path. fetch() checks
 * the address, derives the target path and returns at once if a usable copy is there. Otherwise a
 * ResumableDownload fills a part file, and its result is either turned into a single failure text
 * or followed by a rename to the target. No member is read after the await.
 */
#include "core/media/media_downloader.h"

#include "core/media/media_error.h"
#include "core/media/private_folder.h"
#include "core/media/safe_file_name.h"
#include "core/net/network_access.h"
#include "core/net/resumable_download.h"
#include "core/util/json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QUrl>

namespace vt {

namespace {

// Inactivity limit: a slow download that keeps moving is never cut off.
constexpr int kStallTimeoutMs = 30'000;

QString addressKey(const QString& url)
{
    // Keeps 32 hex digits, which is 128 bits of the hash, as a short folder name.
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
    // Trims the address just as fetch() does, so both arrive at the same folder. One address saved
    // under two names gives two files in that folder.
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
    // An empty file, or one that fails the private-file test, does not count as a hit and is
    // replaced at the end.
    if (media::isPrivateFile(target) && QFileInfo(target).size() > 0) {
        co_return target;
    }
    if (!m_network) {
        throw MediaError(QStringLiteral("网络不可用"));
    }

    // A part file of its own per download, so two downloads of one address never mix.
    const QString partPath = target + u'.' + uuidV4().left(8) + QStringLiteral(".part");
    ResumableDownload::Request request;
    request.url = QUrl(url);
    request.partPath = partPath;
    request.createNew = true;
    request.maxBytes = options.maxBytes;
    request.permissions = media::kPrivateFile;
    request.transferTimeoutMs = kStallTimeoutMs;
    ResumableDownload download(m_network.data(), request);
    // Declared after the download and so destroyed before it, which means the lambda below cannot
    // run on a download that no longer exists.
    QObject stopScope; // the stop connection goes with this fetch
    if (options.stopWith) {
        connect(options.stopWith, &QObject::destroyed, &stopScope,
            [&download]() { download.cancel(QStringLiteral("已取消")); });
    }
    QCoro::Task<ResumableDownload::Result> running = download.run();
    const ResumableDownload::Result round = co_await std::move(running);
    // The part file could not be opened, so this is the one failure of the round that removes
    // nothing.
    if (!round.opened) {
        throw MediaError(QStringLiteral("无法写入：%1（%2）").arg(partPath, round.fileError));
    }
    QFile part(partPath);
    if (!round.finished) {
        part.remove();
        throw MediaError(
            QStringLiteral("下载失败：%1（%2）").arg(url, QStringLiteral("网络不可用")));
    }
    QString failure;
    // The first match names the failure: a cancelled or oversized round is reported as such
    // whatever network error it carries as well. Only when every test passes does the text stay
    // empty.
    if (round.cancelled) {
        failure = *round.cancelled;
    } else if (round.tooBig) {
        failure = QStringLiteral("超过大小上限");
    } else if (!round.fileError.isEmpty()) {
        failure = QStringLiteral("写入失败：") + round.fileError;
    } else if (round.error != QNetworkReply::NoError) {
        failure = round.errorText;
    } else if (round.status != 200) {
        // Only a full 200 answer is accepted; even a 206 fails.
        failure = QStringLiteral("HTTP %1").arg(round.status);
    } else if (round.size == 0) {
        failure = QStringLiteral("内容为空");
    } else if (round.declaredTotal && *round.declaredTotal != round.size) {
        // Catches a body cut short: 1000 bytes declared and 900 received fails. Without a declared
        // length there is nothing to compare, and the file is accepted.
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
    // QFile::rename() does not overwrite, so an unusable old file at the target has to go first.
    QFile::remove(target);
    if (!part.rename(target)) {
        part.remove();
        throw MediaError(QStringLiteral("无法保存：%1").arg(target));
    }
    co_return target;
}

} // namespace vt
