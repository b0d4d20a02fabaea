/*
 * Turns one group object into the value shown when somebody is about to join. fromJson reads each
 * field by itself through the json helpers, so a missing or odd key affects that field alone.
 * Yes/no fields go through tolerantFlag, where the caller picks the result for unreadable input.
 * The invite switch sits one level deeper, so its enclosing object is unpacked first.
 */
#include "data/model/group_join_info.h"

#include "core/util/json.h"

#include <QHashFunctions>
#include <QJsonDocument>

namespace vt {

namespace {

// A map as it is; JSON text that decodes to a map; anything else empty.
QJsonObject asSetting(const QJsonValue& v)
{
    if (v.isObject()) {
        return v.toObject();
    }
    if (v.isString() && !v.toString().trimmed().isEmpty()) {
        return json::decodeObject(v.toString().toUtf8()).value_or(QJsonObject());
    }
    return {};
}

QString textOf(const QJsonObject& map, std::initializer_list<QStringView> keys)
{
    return json::asText(json::firstPresent(map, keys));
}

} // namespace

bool tolerantFlag(const QJsonValue& value, bool fallback)
{
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isDouble()) {
        return value.toDouble() != 0;
    }
    // Text is trimmed and lowercased first, so " TRUE " reads as true; null and absent values end
    // here as empty text and take the fallback.
    const QString text = json::asText(value).trimmed().toLower();
    if (text.isEmpty()) {
        return fallback;
    }
    if (text == u"true") {
        return true;
    }
    if (text == u"false") {
        return false;
    }
    if (const auto n = json::parseInt(text)) {
        return *n != 0;
    }
    return fallback;
}

GroupJoinInfo GroupJoinInfo::fromJson(const QJsonObject& map)
{
    GroupJoinInfo info;
    info.id = textOf(map, { u"id", u"group_id" });
    info.name = textOf(map, { u"name", u"displayName" });
    info.avatar = textOf(map, { u"avatar" });
    info.memberCount = json::asInt(
        json::firstPresent(map, { u"groupUserCount", u"group_user_count", u"user_count" }), 0);
    info.joined = tolerantFlag(json::firstPresent(map, { u"isJoin", u"is_join" }), false);
    // The setting may arrive as an object or as JSON text. When neither can be read, the lookup
    // below finds nothing and inviting counts as open.
    const QJsonObject setting = asSetting(map.value(u"setting"));
    info.inviteOpen = tolerantFlag(setting.value(u"invite"), true);
    info.inviteUid = textOf(map, { u"inviteUid", u"invite_uid", u"invite_id" });
    info.qrUrl = textOf(map, { u"qrUrl", u"qr_url" });
    info.qrExpire = textOf(map, { u"qrExpire", u"qr_expire" });
    return info;
}

QString GroupJoinInfo::toString() const
{
    return QStringLiteral("GroupJoinInfo(%1, %2, members=%3, joined=%4, inviteOpen=%5)")
        .arg(id, name)
        .arg(memberCount)
        .arg(joined ? u"true" : u"false", inviteOpen ? u"true" : u"false");
}

// Uses the same nine fields as the defaulted equality. A field that equality ignores must not be
// mixed in, or equal values could hash differently.
size_t qHash(const GroupJoinInfo& i, size_t seed)
{
    return qHashMulti(seed, i.id, i.name, i.avatar, i.memberCount, i.joined, i.inviteOpen,
        i.inviteUid, i.qrUrl, i.qrExpire);
}

} // namespace vt
