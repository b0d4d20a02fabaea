#pragma once

#include "data/model/group_member.h"

#include <QList>
#include <QString>

namespace vt {

// What the signed-in user may do in one group.
struct GroupPermissions {
    bool owner = false;
    bool manager = false;

    // "GroupPermissions(owner=<bool> manager=<bool>)".
    [[nodiscard]] QString toString() const;
    friend bool operator==(const GroupPermissions&, const GroupPermissions&) = default;
};

// The entries of a member's options sheet; its remove entry comes whenever it opens.
struct MemberActionFlags {
    bool transferOwner = false;
    bool setManager = false;
    bool mute = false;
    bool open = false;

    friend bool operator==(const MemberActionFlags&, const MemberActionFlags&) = default;
};

// The first entry of the user decides; an empty id or no entry gives no rights.
[[nodiscard]] GroupPermissions groupPermissionsOf(
    const QList<GroupMember>& members, const QString& userId);
// Owners and managers manage members of role 2 or more, never themselves, the owner or a
// member of unknown role.
[[nodiscard]] bool canOpenMemberOptions(
    const GroupMember& member, const QString& userId, const GroupPermissions& permissions);
// Managers may only remove; the owner may do everything.
[[nodiscard]] MemberActionFlags memberActionsOf(
    const GroupMember& member, const QString& userId, const GroupPermissions& permissions);

// The end of a member's mute as local "MM-dd HH:mm" while it lies after `nowMs`, else empty.
// The end time is in seconds or milliseconds; a member is muted exactly when this is not empty.
[[nodiscard]] QString noSpeakExpiryLabel(qint64 muteEndTime, qint64 nowMs);

} // namespace vt
