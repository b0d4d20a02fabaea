#pragma once

#include "core/media/picked_media.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <optional>

namespace vt {

// The system's open-file dialog with multiple selection: the chosen items in the dialog's
// order, empty when cancelled. Tests put a chooser in place that gives their files.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // `filter` in Qt's form ("Images (*.png *.jpg)"); empty for any file.
    virtual QCoro::Task<QList<QUrl>> chooseFiles(QString filter) = 0;
};

// The desktop's file-chooser portal on the session bus, else the toolkit's dialog over the
// engine's window (PortalFileChooser, QuickFileChooser).
class MediaPicker {
public:
    virtual ~MediaPicker() = default;
    virtual QCoro::Task<QList<PickedMedia>> pickImages(int limit = 9) = 0;
    virtual QCoro::Task<std::optional<PickedMedia>> pickVideo() = 0;
    virtual QCoro::Task<std::optional<PickedMedia>> pickCamera() = 0;
    // At most 5 files of any type, the kind by extension.
    virtual QCoro::Task<QList<PickedMedia>> pickFiles() = 0;
};

// Picks through the open-file dialog. This platform has no photo gallery or camera service,
// so both window modes pick from disk and pickCamera answers none.
class SystemMediaPicker final : public MediaPicker {
public:
    explicit SystemMediaPicker(FileChooser& chooser);

    QCoro::Task<QList<PickedMedia>> pickImages(int limit = 9) override;
    QCoro::Task<std::optional<PickedMedia>> pickVideo() override;
    QCoro::Task<std::optional<PickedMedia>> pickCamera() override;
    QCoro::Task<QList<PickedMedia>> pickFiles() override;

    // "image" for jpg, jpeg, png, bmp, gif; "video" for mp4, 3gp, avi, m2v, mkv, mov (any
    // letter case); "file" otherwise.
    [[nodiscard]] static MediaKind kindOfName(const QString& fileName);
    [[nodiscard]] static qint64 sizeOf(const QString& path);

private:
    QCoro::Task<QList<PickedMedia>> pickFromDisk(
        std::optional<MediaKind> kind, int limit, QString filter);

    FileChooser& m_chooser;
};

// Applied by the chat page before sending a picked item.
class ImageCompressor {
public:
    virtual ~ImageCompressor() = default;
    virtual QCoro::Task<PickedMedia> compress(PickedMedia media) = 0;
};

// Sends pictures as picked.
class NoopImageCompressor final : public ImageCompressor {
public:
    QCoro::Task<PickedMedia> compress(PickedMedia media) override;
};

} // namespace vt
