/*
 * Reads a user-information object into a UserDetail, then derives from it the name to show, the
 * friend id and a Contact. fromServerJson passes the values through small lenient readers, so the
 * other methods work on plain strings, integers and objects. The names build on each other:
 * displayName tries nickname and falls back to title, and toContact falls back to displayName.
 */
#include "data/model/user_detail.h"

#include "core/util/json.h"

namespace vt {

namespace {

bool absent(const QJsonValue& v)
{
    return v.isNull() || v.isUndefined();
}

// The first key that is present and not null.
QJsonValue either(const QJsonObject& map, QStringView key, QStringView fallbackKey)
{
    // An empty string counts as present: "user_id": "" with "id": "7" gives "", not "7".
    const QJsonValue first = map.value(key);
    return absent(first) ? map.value(fallbackKey) : first;
}

// Null and an empty text form give the default.
QString detailText(const QJsonValue& v)
{
    return absent(v) ? QString() : json::asText(v);
}

// Text is tried as a whole number first, since a double cannot hold every qint64 exactly; "3.7"
// fails that and is cut to 3. Blanks around the text are ignored, and "abc", "nan" and null give
// the fallback.
qint64 detailInteger(const QJsonValue& v, qint64 fallback)
{
    if (v.isBool()) {
        return v.toBool() ? 1 : 0;
    }
    if (v.isString()) {
        bool ok = false;
        const QString trimmed = v.toString().trimmed();
        const qint64 n = trimmed.toLongLong(&ok);
        if (ok) {
            return n;
        }
        const double d = trimmed.toDouble(&ok);
        return ok && std::isfinite(d) ? qint64(d) : fallback;
    }
    return v.isDouble() ? json::asInt(v, fallback) : fallback;
}

} // namespace

UserDetail UserDetail::fromServerJson(const QJsonObject& map)
{
    UserDetail d;
    d.m_id = detailText(either(map, u"user_id", u"id"));
    d.m_name = detailText(either(map, u"realname", u"displayName"));
    d.m_account = detailText(map.value(u"account"));
    d.m_avatar = detailText(map.value(u"avatar"));
    d.m_motto = detailText(map.value(u"motto"));
    // -1 keeps a missing value apart from a 0 the server sent.
    d.m_sex = detailInteger(map.value(u"sex"), -1);
    d.m_location = detailText(map.value(u"location"));
    d.m_friend = json::asMap(map.value(u"friend"));
    d.m_contactInfo = json::asMap(either(map, u"contactInfo", u"contact_info"));
    d.m_groupInfo = json::asMap(either(map, u"groupInfo", u"group_info"));
    return d;
}

QString UserDetail::nickname() const
{
    return detailText(m_friend.value(u"nickname"));
}

QString UserDetail::friendId() const
{
    const QString id = detailText(m_friend.value(u"friend_id"));
    return id.isEmpty() ? m_id : id;
}

QString UserDetail::title() const
{
    return m_name.isEmpty() ? m_id : m_name;
}

QString UserDetail::displayName() const
{
    const QString nick = nickname();
    return nick.isEmpty() ? title() : nick;
}

Contact UserDetail::toContact() const
{
    // A name or avatar in the contact information wins over the user's own, even over the
    // nickname.
    const QString shownName = detailText(m_contactInfo.value(u"displayName"));
    const QString shownAvatar = detailText(m_contactInfo.value(u"avatar"));
    return Contact(m_id, shownName.isEmpty() ? displayName() : shownName, QString(),
        shownAvatar.isEmpty() ? m_avatar : shownAvatar,
        detailInteger(m_contactInfo.value(u"is_group"), 0), QString(), QString(), m_account, 0, 0,
        QString(), m_contactInfo);
}

QString UserDetail::toString() const
{
    return QStringLiteral("UserDetail(%1, %2, friend=%3, nickname=%4)")
        .arg(m_id, m_name, isFriend() ? QStringLiteral("true") : QStringLiteral("false"),
            nickname());
}

} // namespace vt
