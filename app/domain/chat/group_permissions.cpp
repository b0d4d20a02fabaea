/*
 * Derives a user's rights from the roles in a member list, combines them with a target member's
 * role to choose the permitted actions, and formats the end of a mute.
 */
#include "domain/chat/group_permissions.h"

#include "core/util/json.h"

#include <QDateTime>

namespace vt {

QString GroupPermissions::toString() const
{
    const auto text = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("GroupPermissions(owner=%1 manager=%2)").arg(text(owner), text(manager));
}

GroupPermissions groupPermissionsOf(const QList<GroupMember>& members, const QString& userId)
{
    if (userId.isEmpty()) {
        return {};
    }
    // Role 1 sets owner and role 2 sets manager; another role leaves both false.
    for (const GroupMember& m : members) {
        if (m.id == userId) {
            return GroupPermissions { m.role == 1, m.role == 2 };
        }
    }
    return {};
}

bool canOpenMemberOptions(
    const GroupMember& member, const QString& userId, const GroupPermissions& permissions)
{
    // A target of role 2 passes too, so one manager can open another's options.
    return (permissions.owner || permissions.manager) && member.role > 1 && member.id != userId;
}

MemberActionFlags memberActionsOf(
    const GroupMember& member, const QString& userId, const GroupPermissions& permissions)
{
    const bool open = canOpenMemberOptions(member, userId, permissions);
    const bool all = open && permissions.owner;
    // For an open sheet the owner gets four true flags and a manager only the last one.
    return MemberActionFlags { all, all, all, open };
}

QString noSpeakExpiryLabel(qint64 muteEndTime, qint64 nowMs)
{
    const qint64 endMs = json::toMillis(QJsonValue(muteEndTime));
    // An end equal to now already counts as over.
    if (endMs <= 0 || endMs <= nowMs) {
        return QString();
    }
    return QDateTime::fromMSecsSinceEpoch(endMs).toString(QStringLiteral("MM-dd HH:mm"));
}

} // namespace vt
