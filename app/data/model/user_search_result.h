#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vt {

// One user found by the user search.
struct UserSearchResult {
    QString userId;
    QString realname;
    QString account;
    QString avatar;
    bool isFriend = false; // "friend": true, a non-zero number, "1" or "true"

    // Every value read leniently.
    [[nodiscard]] static UserSearchResult fromServerJson(const QJsonObject& map);
    // "UserSearchResult(<id>, <realname>, friend=<true|false>)".
    [[nodiscard]] QString toString() const;

    bool operator==(const UserSearchResult&) const = default;
};

[[nodiscard]] size_t qHash(const UserSearchResult& result, size_t seed = 0);

// The server's rows in order; a row is taken only when its "user_id" is not empty.
[[nodiscard]] QList<UserSearchResult> parseUserSearch(const QList<QJsonObject>& rows);
// True when the keyword is empty after trimming.
[[nodiscard]] bool isBlankKeyword(const QString& keyword);

} // namespace vt
