/*
 * Decides, without any state of its own, what the members page shows and allows: the user's
 * rights, the result of a profile tap, role tags and the entries of the options sheet. The results
 * depend only on the arguments, so callers must ask again when members or rights change.
 */
#include "features/group_members/member_rules.h"

namespace vt {

namespace {

const QString kRed = QStringLiteral("#E54D42");
const QString kOrange = QStringLiteral("#F37B1D");
const QString kDark = QStringLiteral("#333333");

} // namespace

GroupPermissions effectivePermissions(
    const QList<GroupMember>& members, bool loaded, const QString& userId, qint64 storedRole)
{
    if (loaded) {
        return groupPermissionsOf(members, userId);
    }
    if (userId.isEmpty()) {
        return {};
    }
    return GroupPermissions { storedRole == 1, storedRole == 2 };
}

bool profilesOpen(const QJsonObject& setting)
{
    const QJsonValue value = setting.value(QStringLiteral("profile"));
    // The setting may be a number or a string, and both 0 and "0" close the profiles. A missing
    // value becomes "", which leaves them open.
    const QString text = value.isDouble() ? QString::number(value.toDouble()) : value.toString();
    return text != u"0";
}

ProfileTap profileTapOf(const GroupMember& member, const QString& userId,
    const GroupPermissions& permissions, bool profilesOpen, bool isFriend)
{
    // Comes before the rights, so even an owner's tap on their own row does nothing.
    if (!userId.isEmpty() && member.id == userId) {
        return ProfileTap::nothing;
    }
    if (permissions.owner || permissions.manager || profilesOpen || isFriend) {
        return ProfileTap::open;
    }
    return ProfileTap::denied;
}

RoleTag roleTagOf(qint64 role)
{
    if (role == 1) {
        return { QStringLiteral("group.owner"), kRed };
    }
    if (role == 2) {
        return { QStringLiteral("group.manage"), kOrange };
    }
    // Roles 1 and 2 have returned above, so this takes 0 and below; 3 and higher get no tag.
    if (role < 3) {
        return { QStringLiteral("group.user"), kOrange };
    }
    return {};
}

QList<MemberSheetEntry> memberSheetEntries(
    const GroupMember& member, const MemberActionFlags& flags)
{
    QList<MemberSheetEntry> entries;
    if (!flags.open) {
        return entries;
    }
    if (flags.transferOwner) {
        entries.append({ QStringLiteral("owner"), QStringLiteral("group.moveManage"), kOrange });
    }
    if (flags.setManager) {
        entries.append({ QStringLiteral("manager"),
            member.role == 2 ? QStringLiteral("group.cancelManage")
                             : QStringLiteral("group.setManage"),
            kDark });
    }
    if (flags.mute) {
        entries.append({ QStringLiteral("nospeak"), QStringLiteral("group.setNoSpeak"), kDark });
    }
    // Has no flag of its own: whenever the sheet may open, removal is offered.
    entries.append({ QStringLiteral("remove"), QStringLiteral("group.moveUser"), kDark });
    return entries;
}

} // namespace vt
