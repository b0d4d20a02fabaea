/*
 * Builds group members from the rows of a member list, plus the artificial entry for mentioning
 * everybody. Each row is split over two levels: identity comes from the nested user object, while
 * role and mute come from the row itself. Numbers pass through one strict reader, so a role of
 * "abc" becomes 0, unknown.
 */
#include "data/model/group_member.h"

#include "core/util/json.h"

#include <QHashFunctions>

namespace vt {

namespace {

// Whole integers only: "2" and 2 read 2, 1.0 and "abc" read 0.
qint64 wholeNumber(const QJsonValue& value)
{
    return json::parseInt(json::asText(value)).value_or(0);
}

} // namespace

GroupMember GroupMember::allMembers(const QString& name)
{
    // Filled by position in field order: empty avatar and pinyin, role 1, no mute. Reordering the
    // struct's fields would shift these values.
    return GroupMember { kAllMembersId, name, {}, {}, 1, 0, 0 };
}

QString GroupMember::toString() const
{
    return QStringLiteral("GroupMember(%1, %2, role=%3)").arg(id, displayName).arg(role);
}

size_t qHash(const GroupMember& m, size_t seed)
{
    return qHashMulti(
        seed, m.id, m.displayName, m.avatar, m.namePy, m.role, m.muteEndTime, m.muteDays);
}

QList<GroupMember> parseGroupMembers(const QList<QJsonObject>& rows, const QString& excludeUserId)
{
    QList<GroupMember> members;
    members.reserve(rows.size());
    for (const QJsonObject& row : rows) {
        const QJsonValue info = row.value(u"userInfo");
        if (!info.isObject()) {
            continue;
        }
        const QJsonObject user = info.toObject();
        GroupMember m;
        m.id = json::asText(user.value(u"id"));
        // An empty excludeUserId excludes nobody. Duplicate ids are not merged; each row gives its
        // own member.
        if (m.id.isEmpty() || (!excludeUserId.isEmpty() && m.id == excludeUserId)) {
            continue;
        }
        m.displayName = json::asText(user.value(u"displayName"));
        m.avatar = json::asText(user.value(u"avatar"));
        m.namePy = json::asText(user.value(u"name_py"));
        m.role = wholeNumber(row.value(u"role"));
        m.muteEndTime = wholeNumber(row.value(u"no_speak_time"));
        m.muteDays = wholeNumber(row.value(u"no_speak_day"));
        members.append(std::move(m));
    }
    return members;
}

} // namespace vt
