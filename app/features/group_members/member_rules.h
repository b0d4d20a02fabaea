#pragma once

#include "data/model/group_member.h"
#include "domain/chat/group_permissions.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vt {

// The signed-in user's rights: from the member list once it has loaded, until then from the
// stored conversation's role (1 owner, 2 manager), so the owner is known from the start.
[[nodiscard]] GroupPermissions effectivePermissions(
    const QList<GroupMember>& members, bool loaded, const QString& userId, qint64 storedRole);

// Members may open each other's profiles unless the group setting's "profile" reads "0".
[[nodiscard]] bool profilesOpen(const QJsonObject& setting);

// What a tap on a member's avatar does.
enum class ProfileTap {
    nothing, // the user's own row
    open, // the profile page
    denied, // the "group.userAuth" toast
};
[[nodiscard]] ProfileTap profileTapOf(const GroupMember& member, const QString& userId,
    const GroupPermissions& permissions, bool profilesOpen, bool isFriend);

// A member's role tag: its translation key and colour; no key for a plain member.
struct RoleTag {
    QString key;
    QString color;
    friend bool operator==(const RoleTag&, const RoleTag&) = default;
};
[[nodiscard]] RoleTag roleTagOf(qint64 role);

// One entry of a member's options sheet: what it answers, its label key and colour.
struct MemberSheetEntry {
    QString answer;
    QString labelKey;
    QString color;
    friend bool operator==(const MemberSheetEntry&, const MemberSheetEntry&) = default;
};
// The entries in sheet order (transfer, manager, mute, remove); empty when it may not open.
// The cancel entry below them is the sheet's own.
[[nodiscard]] QList<MemberSheetEntry> memberSheetEntries(
    const GroupMember& member, const MemberActionFlags& flags);

} // namespace vt
