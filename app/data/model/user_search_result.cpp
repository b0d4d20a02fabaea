/*
 * Turns the rows of a user search into results, dropping rows without a user id and reading the
 * friend flag from a boolean, a number or text.
 */
#include "data/model/user_search_result.h"

#include "core/util/json.h"

#include <QHashFunctions>

namespace vt {

namespace {

bool lenientFlag(const QJsonValue& v)
{
    if (v.isBool()) {
        return v.toBool();
    }
    if (v.isDouble()) {
        return v.toDouble() != 0;
    }
    // Text is stricter than a number: " TRUE " and "1" are true, but "2" is false although the
    // number 2 is true.
    if (v.isString()) {
        const QString t = v.toString().trimmed();
        return t == u"1" || t.compare(u"true", Qt::CaseInsensitive) == 0;
    }
    return false;
}

} // namespace

UserSearchResult UserSearchResult::fromServerJson(const QJsonObject& map)
{
    // Filled by position, so the order here must match the order in which the fields are declared.
    return { json::asText(map.value(u"user_id")), json::asText(map.value(u"realname")),
        json::asText(map.value(u"account")), json::asText(map.value(u"avatar")),
        lenientFlag(map.value(u"friend")) };
}

QString UserSearchResult::toString() const
{
    return QStringLiteral("UserSearchResult(%1, %2, friend=%3)")
        .arg(userId, realname, isFriend ? QStringLiteral("true") : QStringLiteral("false"));
}

size_t qHash(const UserSearchResult& r, size_t seed)
{
    return qHashMulti(seed, r.userId, r.realname, r.account, r.avatar, r.isFriend);
}

QList<UserSearchResult> parseUserSearch(const QList<QJsonObject>& rows)
{
    QList<UserSearchResult> out;
    for (const QJsonObject& row : rows) {
        // Tested with the same reader fromServerJson uses, so a kept row has a non-empty userId;
        // repeated ids stay.
        if (!json::asText(row.value(u"user_id")).isEmpty()) {
            out.append(UserSearchResult::fromServerJson(row));
        }
    }
    return out;
}

bool isBlankKeyword(const QString& keyword)
{
    return keyword.trimmed().isEmpty();
}

} // namespace vt
