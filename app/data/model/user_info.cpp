/*
 * Reads a profile from JSON, writes it back and compares profiles by id, shown name and avatar.
 * fromJson keeps the source object in raw, which toJson prefers to the single fields. Equality and
 * the hash both go through name(), so they share its fallbacks.
 */
#include "data/model/user_info.h"

#include "core/util/json.h"

#include <QHashFunctions>

namespace vt {

UserInfo UserInfo::fromJson(const QJsonObject& map)
{
    using namespace vt::json;
    const auto text = [&map](const char* key) { return asText(map.value(QLatin1String(key))); };
    const auto integer = [&map](const char* key) { return asInt(map.value(QLatin1String(key))); };
    UserInfo u;
    u.userId = asText(map.value(QLatin1String("user_id")), text("id"));
    u.account = text("account");
    u.displayName = text("displayName");
    u.realname = text("realname");
    u.avatar = text("avatar");
    u.mobile = text("mobile");
    u.email = text("email");
    u.sex = integer("sex");
    u.motto = text("motto");
    u.role = integer("role");
    u.isAuth = integer("is_auth");
    u.namePy = text("name_py");
    u.qrUrl = text("qrUrl");
    u.raw = map;
    return u;
}

QJsonObject UserInfo::toJson() const
{
    // A field changed after fromJson does not show in this result while raw is filled; the object
    // below is built for a UserInfo whose raw is empty.
    if (!raw.isEmpty()) {
        return raw;
    }
    return QJsonObject {
        { QStringLiteral("user_id"), userId },
        { QStringLiteral("account"), account },
        { QStringLiteral("displayName"), displayName },
        { QStringLiteral("realname"), realname },
        { QStringLiteral("avatar"), avatar },
        { QStringLiteral("mobile"), mobile },
        { QStringLiteral("email"), email },
        { QStringLiteral("sex"), sex },
        { QStringLiteral("motto"), motto },
        { QStringLiteral("role"), role },
        { QStringLiteral("is_auth"), isAuth },
        { QStringLiteral("name_py"), namePy },
        { QStringLiteral("qrUrl"), qrUrl },
    };
}

QString UserInfo::name() const
{
    // A displayName of blanks is passed over: with the realname " Li " the result is "Li".
    for (const QString* candidate : { &displayName, &realname, &account }) {
        const QString trimmed = candidate->trimmed();
        if (!trimmed.isEmpty()) {
            return trimmed;
        }
    }
    return QStringLiteral("未命名");
}

bool UserInfo::operator==(const UserInfo& other) const
{
    return userId == other.userId && name() == other.name() && avatar == other.avatar;
}

size_t qHash(const UserInfo& u, size_t seed)
{
    // Hashes the same three values operator== compares, so equal profiles get equal hashes; change
    // both together.
    return qHashMulti(seed, u.userId, u.name(), u.avatar);
}

} // namespace vt
