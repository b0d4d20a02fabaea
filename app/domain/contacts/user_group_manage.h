#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vt {

// The member-management block of a profile opened from a group.
struct UserGroupManageBlock {
    QString name; // the group's name
    qint64 role = 0; // the viewed user's role: 1 owner, 2 manager, 3 member, 0 unknown
    QString muted; // the mute label, empty when not muted
    bool manager = false; // the viewed user is a manager
    bool owner = false; // the signed-in user owns the group

    // "group.owner", "group.manage", "group.user", or empty for another role.
    [[nodiscard]] QString roleLabelKeyOrEmpty() const;
    [[nodiscard]] QString toString() const;
    bool operator==(const UserGroupManageBlock&) const = default;
};

// An integer of a profile's group map: an integer as it is, another number truncated, a
// text parsed once trimmed; else none.
[[nodiscard]] std::optional<qint64> readLooseInt(const QJsonValue& v);

// None unless the signed-in user owns or manages the group and the viewed user is not its
// owner.
[[nodiscard]] std::optional<UserGroupManageBlock> userGroupManageBlockOf(
    const QJsonObject& groupInfo, const QString& signedInUserId, const QString& viewedUserId,
    qint64 nowMs);

} // namespace vt
