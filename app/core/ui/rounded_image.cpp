#include "core/ui/rounded_image.h"

#include "core/util/log.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace vt {

namespace {

// Items are drawn on the scene graph's thread, which may read a file again.
struct SharedPictures {
    QMutex mutex;
    int holders = 0;
    QHash<QString, QImage> decoded;
};

SharedPictures& sharedPictures()
{
    static SharedPictures shared;
    return shared;
}

} // namespace

RoundedImage::SharedDecoding::SharedDecoding()
{
    SharedPictures& shared = sharedPictures();
    const QMutexLocker lock(&shared.mutex);
    ++shared.holders;
}

RoundedImage::SharedDecoding::~SharedDecoding()
{
    SharedPictures& shared = sharedPictures();
    const QMutexLocker lock(&shared.mutex);
    if (--shared.holders == 0) {
        shared.decoded.clear();
    }
}

bool RoundedImage::decodingShared()
{
    SharedPictures& shared = sharedPictures();
    const QMutexLocker lock(&shared.mutex);
    return shared.holders > 0;
}

QImage RoundedImage::decode(const QString& path)
{
    SharedPictures& shared = sharedPictures();
    {
        const QMutexLocker lock(&shared.mutex);
        if (const auto it = shared.decoded.constFind(path); it != shared.decoded.cend()) {
            return *it;
        }
    }
    QImage image = readImage(path);
    const QMutexLocker lock(&shared.mutex);
    if (shared.holders > 0 && !image.isNull()) {
        shared.decoded.insert(path, image);
    }
    return image;
}

RoundedImage::RoundedImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setOpaquePainting(false);
}

void RoundedImage::setSource(const QUrl& source)
{
    if (m_source == source) {
        return;
    }
    m_source = source;
    load();
    Q_EMIT sourceChanged();
    update();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius)) {
        return;
    }
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void RoundedImage::load()
{
    m_path.clear();
    m_image = QImage();
    m_scaled = QImage();
    if (m_source.isEmpty()) {
        return;
    }
    QUrl url = m_source;
    if (url.isRelative()) {
        if (QQmlContext* context = qmlContext(this)) {
            url = context->resolvedUrl(url);
        }
    }
    // Pictures that ship with the app or sit on this machine; remote ones are not fetched.
    QString path;
    if (url.scheme() == u"qrc") {
        path = u':' + url.path();
    } else if (url.isLocalFile()) {
        path = url.toLocalFile();
    } else {
        log::warn(u"[界面]", u"图片地址不支持", url.scheme());
        return;
    }
    m_image = decode(path);
    if (m_image.isNull()) {
        log::warn(u"[界面]", u"图片读取失败", QImageReader(path).errorString());
        return;
    }
    m_path = path;
}

QImage RoundedImage::readImage(const QString& path)
{
    // A reader left to guess asks every image format plugin first and so loads them all (SVG,
    // GIF, ICO, JPEG): the splash's logo would pay for that before the first frame. A picture
    // named .png is read as one; anything else, or a misnamed file, is guessed as before.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        QImageReader png(&file, "png");
        png.setAutoDetectImageFormat(false);
        QImage image = png.read();
        if (!image.isNull() || !file.seek(0)) {
            return image;
        }
    }
    return QImageReader(&file).read();
}

QRectF RoundedImage::coverSource(QSizeF imageSize, QSizeF target)
{
    if (imageSize.isEmpty() || target.isEmpty()) {
        return {};
    }
    const qreal scale
        = std::max(target.width() / imageSize.width(), target.height() / imageSize.height());
    const QSizeF visible(target.width() / scale, target.height() / scale);
    return { (imageSize.width() - visible.width()) / 2, (imageSize.height() - visible.height()) / 2,
        visible.width(), visible.height() };
}

void RoundedImage::paint(QPainter* painter)
{
    const QSizeF target = size();
    if (m_path.isEmpty() || target.isEmpty()) {
        return;
    }
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize device = (target * dpr).toSize();
    if (device.isEmpty()) {
        return;
    }
    if (m_scaled.size() != device) {
        QImage source = m_image.isNull() ? decode(m_path) : m_image;
        if (source.isNull()) {
            // The file went away since it was read: what was shown is all there is.
            source = m_scaled;
        }
        if (source.isNull()) {
            return;
        }
        // Crop once, then scale smoothly to the pixels that will be shown.
        const QRect crop = coverSource(source.size(), target).toRect().intersected(source.rect());
        m_scaled
            = source.copy(crop).scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_image = QImage();
    }
    QBrush brush(m_scaled);
    brush.setTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    QPainterPath path;
    const qreal r = std::min({ m_radius, target.width() / 2, target.height() / 2 });
    path.addRoundedRect(QRectF(QPointF(0, 0), target), r, r);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawPath(path);
}

} // namespace vt
