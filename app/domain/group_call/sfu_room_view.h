#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace vt {

enum class SfuRoomPhase { idle, joining, joined, rebuilding, leaving, failed };

// The bare name: "joined".
[[nodiscard]] QString sfuRoomPhaseName(SfuRoomPhase phase);
// "SfuRoomPhase.joined".
[[nodiscard]] QString sfuRoomPhaseText(SfuRoomPhase phase);

// One member of the last room snapshot.
struct SfuParticipant {
    QString userId;
    bool micOn = false; // publishes "mic" and is not muted
    bool sharing = false; // publishes "screen"
    bool isMe = false;

    bool operator==(const SfuParticipant&) const = default;
};

// A remote track the receive session delivered, attributed to its publisher.
struct SfuIncomingMedia {
    QString userId;
    QString trackName; // the publisher's name: "mic", "screen", "screen-audio"
    QString mid; // on the receive connection
    QString kind; // "audio" or "video"
    QString streamId; // the stream that carries the track

    bool operator==(const SfuIncomingMedia&) const = default;
};

// Everything a group-call screen reads of the room, published whole on every change.
struct SfuRoomView {
    SfuRoomPhase phase = SfuRoomPhase::idle;
    QString roomId;
    QList<SfuParticipant> participants; // snapshot order, me included
    qint64 epoch = 0;
    bool screenSharing = false; // I am sharing a screen
    bool micPublished = false; // the server lists my "mic" track
    bool micPublishPending = false; // my first microphone publish is under way
    std::optional<QString> activeSpeaker; // user id
    QString error; // why the room failed

    bool operator==(const SfuRoomView&) const = default;
};

} // namespace vt

Q_DECLARE_METATYPE(vt::SfuRoomView)
Q_DECLARE_METATYPE(vt::SfuIncomingMedia)
