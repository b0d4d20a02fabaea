/*
 * Serves encoded pictures from memory, disk or network, and decoded ones on top of them. bytes()
 * checks memory, then joins a load already running for the address, and only then starts load(),
 * which tries the disk file before download(). File access and decoding run on worker threads,
 * with the results awaited by the coroutines. The cache may be destroyed during an await, so each
 * coroutine either tests a QPointer before using members again or goes on with locals only.
 */
#include "core/media/image_cache.h"

#include "core/media/media_downloader.h"
#include "core/media/media_error.h"
#include "core/media/private_folder.h"
#include "core/net/network_access.h"
#include "core/net/reply_finished.h"
#include "core/util/log.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace vt {

namespace {

// Counts time without any bytes moving, not the whole transfer, so a slow picture that keeps
// arriving is not cut off.
constexpr int kImageStallTimeoutMs = 30'000;

// Runs on a worker thread and therefore gets only a path. An empty result stands for a missing,
// unreadable or oversized file alike, and load() answers it with a download.
QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > ImageCache::kMaxPictureBytes) {
        return {};
    }
    return file.readAll();
}

// Written whole or not at all, so a half-written file is never read back as a picture.
void writeWhole(const QString& path, const QByteArray& data)
{
    // Failures end in the log because load() discards the future of this call. The picture is
    // still delivered; it is just not on disk for the next time.
    try {
        media::ensurePrivateFolder(QFileInfo(path).absolutePath());
    } catch (const MediaError& e) {
        log::warn(u"[图片]", u"缓存目录不可用", e.message());
        return;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        log::warn(u"[图片]", u"缓存写入失败", file.errorString());
        return;
    }
    QFile::setPermissions(path, media::kPrivateFile);
}

} // namespace

// One download that every request for its address waits on.
class ImageCache::Pending : public QObject {
    Q_OBJECT
public:
    QByteArray data;
    // Empty after success. Both fields are filled before done() is emitted, so a waiter can read
    // them as soon as it resumes.
    QString error;
Q_SIGNALS:
    void done();
};

// Memory costs are counted in KiB: 8 MiB / 1024 gives a limit of 8192.
ImageCache::ImageCache(QNetworkAccessManager& network, QString diskDir, QObject* parent)
    : QObject(parent)
    , m_network(&network)
    , m_dir(std::move(diskDir))
    , m_memory(int(kMemoryLimitBytes / 1024))
{
}

ImageCache::~ImageCache() = default;

bool ImageCache::isFetchable(const QString& address)
{
    return MediaDownloader::isWebUrl(address);
}

QString ImageCache::diskPathFor(const QString& address) const
{
    // The hash gives a fixed name of 64 hex digits, so slashes or great length in an address
    // cannot affect the path.
    const QByteArray key = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256);
    return m_dir + u'/' + QString::fromLatin1(key.toHex());
}

QCoro::Task<QByteArray> ImageCache::bytes(QString address)
{
    if (!isFetchable(address)) {
        throw MediaError(QStringLiteral("不支持的图片地址：%1").arg(address.left(200)));
    }
    QPointer<ImageCache> self(this);
    if (const QByteArray* hit = m_memory.object(address)) {
        // A copy: QCoro's return_value moves from any non-const lvalue it is given.
        const QByteArray copy = *hit;
        co_return copy;
    }
    if (auto it = m_pending.constFind(address); it != m_pending.cend()) {
        // Someone is already fetching it: wait for that one.
        const std::shared_ptr<Pending> pending = it.value();
        // From here on only the shared Pending is used. This coroutine's own reference keeps it
        // alive even if the cache and its hash are destroyed.
        auto finished = qCoro(pending.get(), &Pending::done);
        co_await std::move(finished);
        if (!pending->error.isEmpty()) {
            throw MediaError(pending->error);
        }
        const QByteArray copy = pending->data;
        co_return copy;
    }
    auto pending = std::make_shared<Pending>();
    // Entered before the first await, so a second request arriving while this one is suspended
    // finds it and does not start another load.
    m_pending.insert(address, pending);
    try {
        QCoro::Task<QByteArray> loading = load(address);
        pending->data = co_await std::move(loading);
    } catch (const std::exception& e) {
        // Kept as text so that each waiter, and this call, can throw an exception of its own.
        pending->error = QString::fromUtf8(e.what());
    }
    if (self) {
        // Removed before done() is emitted: a request made by a resumed waiter would otherwise
        // join an entry whose signal has already passed, and wait forever.
        m_pending.remove(address);
    }
    // Emitted on failure and after the cache is gone as well, since the waiters have no other way
    // to resume.
    Q_EMIT pending->done();
    if (!pending->error.isEmpty()) {
        throw MediaError(pending->error);
    }
    const QByteArray copy = pending->data;
    co_return copy;
}

QCoro::Task<QByteArray> ImageCache::load(QString address)
{
    QPointer<ImageCache> self(this);
    const QString path = diskPathFor(address);
    QFuture<QByteArray> reading = QtConcurrent::run(readWhole, path);
    QByteArray data = co_await reading;
    if (!self) {
        // Thrown rather than returned empty, so bytes() records an error and passes it to the
        // waiters.
        throw MediaError(QStringLiteral("图片缓存已关闭"));
    }
    if (data.isEmpty()) {
        QCoro::Task<QByteArray> downloading = download(address);
        data = co_await std::move(downloading);
        if (!self) {
            throw MediaError(QStringLiteral("图片缓存已关闭"));
        }
        // The disk copy is written atomically and nothing waits for it.
        (void)QtConcurrent::run(writeWhole, path, data);
    }
    // The cost is at least 1, so tiny pictures count too. A 9 MiB picture costs 9216, over the
    // limit of 8192, so QCache drops it at once; the caller still gets its data.
    m_memory.insert(address, new QByteArray(data), int(std::max<qint64>(1, data.size() / 1024)));
    co_return data;
}

QCoro::Task<QByteArray> ImageCache::download(QString address)
{
    if (!m_network) {
        throw MediaError(QStringLiteral("网络不可用"));
    }
    // Counted at the start, so downloads that fail are included.
    ++m_downloads;
    QNetworkRequest request { QUrl(address) };
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kImageStallTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    // Runs on every way out, including exceptions. Disconnecting comes first because abort() emits
    // signals, and the progress lambda refers to tooBig, which is already destroyed when this
    // guard runs.
    const auto release = qScopeGuard([owned = QPointer<QNetworkReply>(reply)] {
        if (owned) {
            owned->disconnect();
            owned->abort();
            owned->deleteLater();
        }
    });
    bool tooBig = false;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooBig](qint64 received) {
        if (received > kMaxPictureBytes) {
            tooBig = true;
            reply->abort();
        }
    });
    const bool finished = co_await ReplyFinished(reply);
    if (!finished) {
        throw MediaError(QStringLiteral("图片下载失败：网络不可用"));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested first, because the abort() above also leaves an error on the reply that would hide
    // the real cause.
    if (tooBig) {
        throw MediaError(QStringLiteral("图片过大：%1").arg(address.left(200)));
    }
    // Status 0 means no HTTP answer arrived, as after a timeout; it passes here so that the check
    // below can report the network error instead of "HTTP 0".
    if (status != 200 && status != 0) {
        throw MediaError(QStringLiteral("图片下载失败：HTTP %1").arg(status));
    }
    if (reply->error() != QNetworkReply::NoError) {
        throw MediaError(QStringLiteral("图片下载失败：%1").arg(reply->errorString()));
    }
    QByteArray data = reply->readAll();
    if (data.isEmpty()) {
        throw MediaError(QStringLiteral("图片下载失败：内容为空"));
    }
    co_return data;
}

QImage ImageCache::decode(const QByteArray& data, QSize size)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize whole = reader.size();
    // The larger ratio makes both sides reach the box: 4000x3000 for 100x100 gives max(0.025,
    // 0.033), so 133x100. The cap at 1.0 prevents enlarging. Without a usable box or a known
    // picture size, the picture is decoded whole.
    if (size.isValid() && !size.isEmpty() && whole.isValid() && !whole.isEmpty()) {
        // Cover the asked box, never larger than the picture itself.
        const qreal scale = std::min(1.0,
            std::max(qreal(size.width()) / whole.width(), qreal(size.height()) / whole.height()));
        reader.setScaledSize(QSize(std::max(1, qRound(whole.width() * scale)),
            std::max(1, qRound(whole.height() * scale))));
    }
    return reader.read();
}

QCoro::Task<QImage> ImageCache::image(QString address, QSize size)
{
    const QByteArray data = co_await bytes(address);
    // The decoded image is not kept: each call decodes again from the bytes.
    QFuture<QImage> decoding = QtConcurrent::run(&ImageCache::decode, data, size);
    QImage decoded = co_await decoding;
    if (decoded.isNull()) {
        throw MediaError(QStringLiteral("图片无法解码：%1").arg(address.left(200)));
    }
    co_return decoded;
}

} // namespace vt

#include "image_cache.moc"
