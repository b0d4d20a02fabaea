/*
 * Lets the user choose files through a FileChooser and describes each as a PickedMedia. The image,
 * video and general pickers are thin wrappers that differ in the kind, limit and filter they pass
 * to pickFromDisk(). An empty selection comes back as an empty list, or as no value from
 * pickVideo().
 */
#include "core/media/media_picker.h"

#include "core/media/portal_file_chooser.h"
#include "core/media/quick_file_chooser.h"
#include "core/ui/dialogs.h"

#include <QDBusConnection>
#include <QFileInfo>

namespace vt {

namespace {

// Applies to pickFiles() alone; files chosen beyond it are dropped without an error.
constexpr int kMaxFiles = 5;

// Lists the same extensions as kindOfName(), in lower and upper case; a format added in one place
// belongs in the other. The same goes for videoFilter().
QString imageFilter()
{
    return QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.gif *.JPG *.JPEG *.PNG *.BMP *.GIF)");
}

QString videoFilter()
{
    return QStringLiteral("Videos (*.mp4 *.3gp *.avi *.m2v *.mkv *.mov *.MP4 *.3GP *.AVI *.M2V "
                          "*.MKV *.MOV)");
}

} // namespace

SystemMediaPicker::SystemMediaPicker(FileChooser& chooser)
    : m_chooser(chooser)
{
}

MediaKind SystemMediaPicker::kindOfName(const QString& fileName)
{
    // Only the part after the last dot counts, in any case: "a.b.PNG" is an image. A name without
    // a dot, or ending in one, is a plain file.
    const auto dot = fileName.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    static const QStringList images = { QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("gif") };
    static const QStringList videos
        = { QStringLiteral("mp4"), QStringLiteral("3gp"), QStringLiteral("avi"),
              QStringLiteral("m2v"), QStringLiteral("mkv"), QStringLiteral("mov") };
    if (images.contains(ext)) {
        return MediaKind::image;
    }
    if (videos.contains(ext)) {
        return MediaKind::video;
    }
    return MediaKind::file;
}

qint64 SystemMediaPicker::sizeOf(const QString& path)
{
    const QFileInfo info(path);
    // Zero can mean a missing file as well as an empty one.
    return info.exists() ? info.size() : 0;
}

QCoro::Task<QList<PickedMedia>> SystemMediaPicker::pickFromDisk(
    std::optional<MediaKind> kind, int limit, QString filter)
{
    const QList<QUrl> chosen = co_await m_chooser.chooseFiles(filter);
    QList<PickedMedia> picked;
    // A negative limit becomes 0, because mid() takes a length of -1 to mean the whole rest of the
    // list.
    for (const QUrl& url : chosen.mid(0, std::max(limit, 0))) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        const QString name = url.fileName();
        // A kind given by the caller wins over the extension; only pickFiles() passes none and
        // leaves the decision to the name.
        picked.append({ path, name, sizeOf(path), kind.value_or(kindOfName(name)), 0, 0, 0 });
    }
    co_return picked;
}

QCoro::Task<QList<PickedMedia>> SystemMediaPicker::pickImages(int limit)
{
    co_return co_await pickFromDisk(MediaKind::image, limit, imageFilter());
}

QCoro::Task<std::optional<PickedMedia>> SystemMediaPicker::pickVideo()
{
    const auto picked = co_await pickFromDisk(MediaKind::video, 1, videoFilter());
    if (picked.isEmpty()) {
        co_return std::nullopt;
    }
    co_return picked.first();
}

QCoro::Task<std::optional<PickedMedia>> SystemMediaPicker::pickCamera()
{
    // Always without a value, which callers see just as they see an empty choice from pickVideo().
    co_return std::nullopt;
}

QCoro::Task<QList<PickedMedia>> SystemMediaPicker::pickFiles()
{
    // Named first: GCC 12 mishandles converted temporaries inside co_await.
    std::optional<MediaKind> anyKind;
    QString noFilter;
    co_return co_await pickFromDisk(std::move(anyKind), kMaxFiles, std::move(noFilter));
}

QCoro::Task<PickedMedia> NoopImageCompressor::compress(PickedMedia media)
{
    // Hands the item back with its path and size unchanged.
    co_return media;
}

} // namespace vt
