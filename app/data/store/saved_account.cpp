/*
 * Converts a saved account to and from JSON and makes changed copies of it. fromJson does not
 * reject an entry without a user id; the accounts store drops such an entry when it loads.
 */
#include "data/store/saved_account.h"

#include "core/util/json.h"

#include <QJsonArray>

namespace vt {

SavedAccount SavedAccount::fromJson(const QJsonObject& map)
{
    using namespace vt::json;
    SavedAccount a;
    a.user = UserInfo::fromJson(asMap(map.value(QLatin1String("user"))));
    a.authToken = asText(map.value(QLatin1String("authToken")));
    const QJsonArray ids = asList(map.value(QLatin1String("clientIds")));
    for (const QJsonValue& id : ids) {
        const QString text = asText(id);
        if (!text.isEmpty()) {
            a.clientIds.append(text);
        }
    }
    // A fraction or any other text is no time: such an account sorts last.
    const QString usedAt = asText(map.value(QLatin1String("usedAt")));
    a.usedAt = parseInt(QStringView(usedAt).trimmed()).value_or(0);
    return a;
}

QJsonObject SavedAccount::toJson() const
{
    return QJsonObject {
        { QStringLiteral("user"), user.toJson() },
        { QStringLiteral("authToken"), authToken },
        { QStringLiteral("clientIds"), QJsonArray::fromStringList(clientIds) },
        { QStringLiteral("usedAt"), usedAt },
    };
}

SavedAccount SavedAccount::copyWith(std::optional<QString> authToken,
    std::optional<QStringList> clientIds, std::optional<qint64> usedAt) const
{
    // An unset optional keeps the old value, while a set but empty one replaces it: passing an
    // empty string clears the token.
    SavedAccount a = *this;
    if (authToken) {
        a.authToken = *authToken;
    }
    if (clientIds) {
        a.clientIds = *clientIds;
    }
    if (usedAt) {
        a.usedAt = *usedAt;
    }
    return a;
}

QString SavedAccount::vantorellId() const
{
    // Trimming first makes an account text of blanks count as empty and fall back to userId, which
    // is returned untrimmed.
    const QString account = user.account.trimmed();
    return account.isEmpty() ? user.userId : account;
}

} // namespace vt
