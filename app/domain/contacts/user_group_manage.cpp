/*
 * Builds the member-management block of a profile from its group map. userGroupManageBlockOf first
 * rules out the cases without a block, then fills one from the map and its nested userInfo.
 * Integers pass through readLooseInt, so a role may be a number or text.
 */
#include "domain/contacts/user_group_manage.h"

#include "core/util/json.h"
#include "domain/chat/group_permissions.h"

namespace vt {

std::optional<qint64> readLooseInt(const QJsonValue& v)
{
    if (v.isDouble()) {
        // The cast drops the fraction: 2.9 reads as 2.
        return qint64(v.toDouble());
    }
    if (v.isString()) {
        return json::parseInt(v.toString().trimmed());
    }
    return std::nullopt;
}

QString UserGroupManageBlock::roleLabelKeyOrEmpty() const
{
    switch (role) {
    case 1:
        return QStringLiteral("group.owner");
    case 2:
        return QStringLiteral("group.manage");
    case 3:
        return QStringLiteral("group.user");
    default:
        return {};
    }
}

QString UserGroupManageBlock::toString() const
{
    return QStringLiteral("UserGroupManageBlock(%1, role=%2, owner=%3, muted=%4)")
        .arg(name)
        .arg(role)
        .arg(owner ? u"true" : u"false", muted);
}

std::optional<UserGroupManageBlock> userGroupManageBlockOf(const QJsonObject& groupInfo,
    const QString& signedInUserId, const QString& viewedUserId, qint64 nowMs)
{
    if (groupInfo.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qint64> manageRole = readLooseInt(groupInfo.value(u"manageRole"));
    // A missing or unreadable role gives no block, just as a plain member's 3 does.
    if (!manageRole || *manageRole >= 3) {
        return std::nullopt;
    }
    const QString ownerId = json::asText(groupInfo.value(u"owner_id"));
    // An absent owner id is not compared, so an empty viewed id can't pass for the owner.
    if (!ownerId.isEmpty() && ownerId == viewedUserId) {
        return std::nullopt;
    }
    const QJsonObject userInfo = json::asMap(groupInfo.value(u"userInfo"));
    UserGroupManageBlock b;
    b.name = json::asText(groupInfo.value(u"name"));
    b.role = readLooseInt(userInfo.value(u"role")).value_or(0);
    b.muted = noSpeakExpiryLabel(readLooseInt(userInfo.value(u"no_speak_time")).value_or(0), nowMs);
    // manager describes the viewed user but owner the signed-in one: a manager looking at another
    // manager gets manager true and owner false.
    b.manager = b.role == 2;
    b.owner = !ownerId.isEmpty() && ownerId == signedInUserId;
    return b;
}

} // namespace vt
