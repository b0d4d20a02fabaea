/*
 * Reads friend requests from server rows and supplies the values that tell the received and sent
 * tabs apart. parseApplyRows drops rows without a request id before fromServerJson sees them, and
 * both take the id from applyRequestIdOf, so they agree on what counts as one.
 */
#include "data/model/friend_apply.h"

#include "core/util/json.h"

namespace vt {

int isMineValue(ApplyTab tab)
{
    return tab == ApplyTab::received ? 0 : 1;
}

QString titleKey(ApplyTab tab)
{
    return tab == ApplyTab::received ? QStringLiteral("user.recieve")
                                     : QStringLiteral("user.sendApply");
}

QString applyRequestIdOf(const QJsonObject& row)
{
    const QString friendId = json::asText(row.value(u"friend_id"));
    return friendId.isEmpty() ? json::asText(row.value(u"id")) : friendId;
}

FriendApply FriendApply::fromServerJson(const QJsonObject& map)
{
    const QJsonValue created = map.value(u"create_user_info");
    // Only a missing or null "create_user_info" leads to the second key. A value of another wrong
    // type is kept and then gives an empty user.
    const QJsonValue block
        = created.isUndefined() || created.isNull() ? map.value(u"user_id_info") : created;
    const QJsonObject user = block.isObject() ? block.toObject() : QJsonObject();

    FriendApply a;
    a.id = applyRequestIdOf(map);
    a.friendId = a.id;
    // The fallback is -1 because 0 already means refused.
    a.status = json::asInt(map.value(u"status"), -1);
    a.remark = json::asText(map.value(u"remark"));
    a.userId = json::asText(user.value(u"user_id"));
    a.name = json::asText(json::firstPresent(user, { u"realname", u"displayName", u"name" }));
    a.avatar = json::asText(user.value(u"avatar"));
    return a;
}

QString FriendApply::toString() const
{
    return QStringLiteral("FriendApply(%1 friend=%2 status=%3 \"%4\")")
        .arg(id, friendId)
        .arg(status)
        .arg(name);
}

QList<FriendApply> parseApplyRows(const QList<QJsonObject>& rows)
{
    QList<FriendApply> out;
    for (const QJsonObject& row : rows) {
        if (!applyRequestIdOf(row).isEmpty()) {
            out.append(FriendApply::fromServerJson(row));
        }
    }
    return out;
}

int countPendingApplies(const QList<FriendApply>& applies)
{
    int n = 0;
    for (const FriendApply& a : applies) {
        // A request with an unknown status (-1) is not counted as waiting.
        n += a.status == FriendApply::kPending ? 1 : 0;
    }
    return n;
}

} // namespace vt
