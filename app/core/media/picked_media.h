#pragma once

#include <QString>

namespace vt {

// What a picked item is; each kind is sent as the message type of the same name.
enum class MediaKind { image, video, voice, file };

[[nodiscard]] QString messageTypeOf(MediaKind kind);

// A picked or recorded file: the unit that the message sender uploads.
struct PickedMedia {
    QString path;
    QString fileName;
    qint64 fileSize = 0;
    MediaKind kind = MediaKind::file;
    // Whole seconds (voice clips); 0 when unknown.
    int duration = 0;
    double width = 0;
    double height = 0;

    // The path without a leading "file://".
    [[nodiscard]] QString localPath() const;
    // "PickedMedia(image, a.jpg, 123 B)".
    [[nodiscard]] QString toString() const;

    friend bool operator==(const PickedMedia&, const PickedMedia&) = default;
};

} // namespace vt
