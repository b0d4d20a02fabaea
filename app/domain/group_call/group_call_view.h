#pragma once

#include "data/model/group_member.h"
#include "domain/group_call/sfu_room_view.h"

#include <QList>
#include <QString>

#include <optional>

namespace vt {

// One row of the call's member list: a participant of the room or a roster member.
struct GroupCallMember {
    QString userId;
    QString name; // "" when the roster does not know the user
    QString avatar;
    bool isMe = false;
    bool inCall = false;
    bool micOn = false;
    bool sharing = false;
    bool speaking = false;
};

struct GroupCallView {
    SfuRoomPhase phase = SfuRoomPhase::idle;
    QList<GroupCallMember> members; // me, then the others in the call, then the roster
    std::optional<QString> activeSpeaker;
    std::optional<SfuIncomingMedia> screenMedia;
    bool microphoneEnabled = true;
    bool micPublished = false;
    bool micPublishPending = false;
    std::optional<GroupCallMember> sharer; // never me
    bool screenSharing = false;
    bool canShareScreen = false; // false only before the first publication
    bool inPip = false;
    QString error;

    [[nodiscard]] QList<GroupCallMember> inCallMembers() const;
};

// The member list of a room view joined with the group's roster (in roster order).
[[nodiscard]] QList<GroupCallMember> groupCallMembersOf(const SfuRoomView& room,
    const QList<GroupMember>& roster, const QString& selfId, bool microphoneEnabled);
// The first member in the call that shares a screen and is not me.
[[nodiscard]] std::optional<GroupCallMember> groupCallSharerAmong(
    const QList<GroupCallMember>& members);
// "group-42" -> "42"; any other id unchanged.
[[nodiscard]] QString groupCallRoomId(const QString& conversationId);

} // namespace vt
