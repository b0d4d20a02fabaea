#include "core/media/net_image_provider.h"

#include "core/media/image_cache.h"
#include "core/util/spawn.h"

#include <QCoroFuture>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace vt {

namespace {

// The picture cut to exactly `size` (centred, covering) with corners of `radius` (a fraction
// of the shorter edge: 0.5 is a circle), drawn with smooth edges.
QImage roundedCover(const QImage& image, QSize size, qreal radius)
{
    if (image.isNull() || !size.isValid() || size.isEmpty()) {
        return image;
    }
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const qreal scale
        = std::max(qreal(size.width()) / image.width(), qreal(size.height()) / image.height());
    const QSizeF shown(image.width() * scale, image.height() * scale);
    const QRectF target((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2,
        shown.width(), shown.height());
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    const qreal r = std::clamp(radius, 0.0, 0.5) * std::min(size.width(), size.height());
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), r, r);
    painter.setClipPath(clip);
    painter.drawImage(target, image);
    return out;
}

// Lives until it has emitted finished(): the engine deletes it after that, also when it was
// cancelled, so the work may touch it until then.
class NetImageResponse : public QQuickImageResponse {
public:
    NetImageResponse(QPointer<QObject> home, const NetImageProvider::CacheLookup& lookup,
        QString address, QSize size, qreal radius)
        : m_radius(radius)
    {
        // Started on the GUI thread; without services, finished from this response's own
        // loop, after the engine has connected to it.
        QObject* target = home.data();
        if (!target) {
            QMetaObject::invokeMethod(
                this, [this] { finish({}, QStringLiteral("no image cache")); },
                Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            target,
            [this, home, lookup, address = std::move(address), size] {
                if (!home) {
                    finish({}, QStringLiteral("no image cache"));
                    return;
                }
                ImageCache& cache = lookup();
                // Plain: the engine waits on finished(), which comes also when the cache went.
                spawn(&cache, run(&cache, address, size), QStringLiteral("[图片]"));
            },
            Qt::QueuedConnection);
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return m_error; }
    void cancel() override { m_cancelled = true; }

private:
    QCoro::Task<> run(QPointer<ImageCache> cache, QString address, QSize size)
    {
        if (m_cancelled) {
            finish({}, QStringLiteral("cancelled"));
            co_return;
        }
        QImage image;
        QString error;
        try {
            QCoro::Task<QImage> loading = cache->image(address, size);
            image = co_await std::move(loading);
            if (m_radius >= 0) {
                QFuture<QImage> cutting = QtConcurrent::run(roundedCover, image, size, m_radius);
                image = co_await cutting;
            }
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        finish(std::move(image), error);
    }

    void finish(QImage image, QString error)
    {
        m_image = std::move(image);
        m_error = std::move(error);
        Q_EMIT finished();
    }

    const qreal m_radius;
    QImage m_image;
    QString m_error;
    std::atomic<bool> m_cancelled { false };
};

} // namespace

NetImageProvider::NetImageProvider(QObject* home, CacheLookup cache)
    : m_home(home)
    , m_cache(std::move(cache))
{
}

QQuickImageResponse* NetImageProvider::requestImageResponse(
    const QString& id, const QSize& requestedSize)
{
    // The id arrives still percent-encoded as QML wrote it: the address (no "/" left in it),
    // then, for a cut picture, "/r" and the corner radius in thousandths of the edge.
    const qsizetype cut = id.indexOf(u'/');
    const QString address = QUrl::fromPercentEncoding(id.left(cut).toUtf8());
    qreal radius = -1;
    if (cut >= 0 && id.mid(cut + 1).startsWith(u'r')) {
        bool ok = false;
        const int permille = id.mid(cut + 2).toInt(&ok);
        radius = ok ? std::clamp(permille, 0, 500) / 1000.0 : -1;
    }
    return new NetImageResponse(m_home, m_cache, address, requestedSize, radius);
}

void NetImageProvider::install(QQmlEngine& engine, QObject* home, CacheLookup cache)
{
    const QString id = QString::fromLatin1(kId);
    if (!engine.imageProvider(id)) {
        engine.addImageProvider(id, new NetImageProvider(home, std::move(cache)));
    }
}

} // namespace vt
