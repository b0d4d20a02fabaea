#pragma once

#include <QJsonObject>
#include <QString>

namespace vt {

// The signed-in user's profile as the server returns it at sign-in.
struct UserInfo {
    QString userId;
    QString account;
    QString displayName;
    QString realname;
    QString avatar;
    QString mobile;
    QString email;
    qint64 sex = 0;
    QString motto;
    qint64 role = 0;
    qint64 isAuth = 0;
    QString namePy;
    QString qrUrl;
    QJsonObject raw; // the whole object it was read from

    [[nodiscard]] static UserInfo fromJson(const QJsonObject& map);
    // The object it was read from when there is one, so every key the server sent survives.
    [[nodiscard]] QJsonObject toJson() const;
    // Display name, else real name, else account (trimmed); "未命名" when all are blank.
    [[nodiscard]] QString name() const;

    // Only the id, the name and the avatar count: other profile changes are not a change.
    bool operator==(const UserInfo& other) const;
};

size_t qHash(const UserInfo& u, size_t seed = 0);

} // namespace vt
