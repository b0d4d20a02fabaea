#pragma once

#include "data/model/contact.h"

#include <QJsonObject>
#include <QString>

namespace vt {

// Another user as the user-information call describes them to the signed-in user. Read once
// per profile and never stored.
class UserDetail {
public:
    UserDetail() = default;

    // Every value read leniently; a missing, null or empty value gives the default.
    [[nodiscard]] static UserDetail fromServerJson(const QJsonObject& map);

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& account() const { return m_account; }
    [[nodiscard]] const QString& avatar() const { return m_avatar; }
    [[nodiscard]] const QString& motto() const { return m_motto; }
    [[nodiscard]] qint64 sex() const { return m_sex; } // -1 when unknown
    [[nodiscard]] const QString& location() const { return m_location; }
    // Non-empty exactly when the signed-in user and this user are friends.
    [[nodiscard]] const QJsonObject& friendInfo() const { return m_friend; }
    [[nodiscard]] const QJsonObject& contactInfo() const { return m_contactInfo; }
    // The membership in the group the request named.
    [[nodiscard]] const QJsonObject& groupInfo() const { return m_groupInfo; }

    // The remark the signed-in user gave this friend.
    [[nodiscard]] QString nickname() const;
    [[nodiscard]] bool isFriend() const { return !m_friend.isEmpty(); }
    // The friendship record's id, else the user's.
    [[nodiscard]] QString friendId() const;
    // The name, else the id.
    [[nodiscard]] QString title() const;
    // The nickname, else the title.
    [[nodiscard]] QString displayName() const;
    // For opening a conversation with this user.
    [[nodiscard]] Contact toContact() const;
    // Diagnostics only.
    [[nodiscard]] QString toString() const;

    bool operator==(const UserDetail&) const = default;

private:
    QString m_id;
    QString m_name;
    QString m_account;
    QString m_avatar;
    QString m_motto;
    qint64 m_sex = -1;
    QString m_location;
    QJsonObject m_friend;
    QJsonObject m_contactInfo;
    QJsonObject m_groupInfo;
};

} // namespace vt
