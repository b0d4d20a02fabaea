#pragma once

#include "core/util/web_url.h"
#include "data/model/message.h"

#include <QString>

namespace vt {

// What each message type's bubble and viewers read from a message. Every key is read
// leniently: "" and 0 when absent. Addresses are only ever http or https, or the local file
// of a message sent from this device (its extra "localPath"); anything else reads as "".

struct ImagePayload {
    QString url;
    qint64 fixMode = 0;
    double width = 0;
    double height = 0;
};

struct VideoPayload {
    QString url;
    QString poster;
    // Seconds.
    qint64 duration = 0;
    double width = 0;
    double height = 0;
};

struct VoicePayload {
    QString url;
    qint64 duration = 0;
};

struct FilePayload {
    QString url;
    QString name;
    qint64 size = 0;
    // Lower case, "" when none.
    QString extension;
};

struct LocationPayload {
    QString text;
    QString address;
    double latitude = 0;
    double longitude = 0;
};

struct ContactPayload {
    QString id;
    QString displayName;
    QString avatar;
};

struct CallPayload {
    QString text;
    // 1 video, otherwise voice.
    qint64 type = 0;
    bool groupCall = false;
    // Seconds.
    qint64 callTime = 0;
    qint64 participants = 0;
};

// The address a media bubble may load for `message`: our own local file when the message
// is mine and its extra "localPath" names an existing file, else the content when it is an
// http or https address (any letter case), else "".
[[nodiscard]] QString mediaUrlOf(const Message& message, const QString& me);

[[nodiscard]] ImagePayload imagePayloadOf(const Message& message, const QString& me);
[[nodiscard]] VideoPayload videoPayloadOf(const Message& message, const QString& me);
[[nodiscard]] VoicePayload voicePayloadOf(const Message& message, const QString& me);
[[nodiscard]] FilePayload filePayloadOf(const Message& message, const QString& me);
[[nodiscard]] LocationPayload locationPayloadOf(const Message& message);
[[nodiscard]] ContactPayload contactPayloadOf(const Message& message);
[[nodiscard]] CallPayload callPayloadOf(const Message& message);

// The file name for saving a file or video: extra "fileName", else ext "fileName", else the
// last piece of the content's path.
[[nodiscard]] QString messageFileNameOf(const Message& message);
// The user id inside a contact-card message.
[[nodiscard]] QString contactCardTargetId(const Message& message);
// The last "/" piece of `url` before any "?"; "" for an empty URL.
[[nodiscard]] QString fileNameOfUrl(const QString& url);

} // namespace vt
