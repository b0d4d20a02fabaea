/*
 * Holds one contact as a plain value that is filled by a constructor or one of the two static
 * readers and then only read, as there are no setters. To change a contact, build a new one and
 * assign it.
 */
#pragma once

#include "data/db/db_rows.h"

#include <QJsonObject>
#include <QString>

namespace vt {

// One entry of the contact book: a friend (isGroup 0), a group (1) or a system entry (2).
class Contact {
public:
    Contact() = default;
    Contact(QString id, QString displayName, QString realname, QString avatar, qint64 isGroup,
        QString index, QString namePy, QString account, qint64 isOnline, qint64 role,
        QString ownerId, QJsonObject extra);

    [[nodiscard]] static Contact fromServerJson(const QJsonObject& map);
    [[nodiscard]] static Contact fromRow(const DbContact& row);
    // nowMs is written as the row's updatedAt.
    [[nodiscard]] DbContactsCompanion toCompanion(qint64 nowMs) const;

    // The name to show: display name, else real name, else id.
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool isOwner(const QString& userId) const;
    [[nodiscard]] QString toString() const;

    // The getters that return references point into this contact, so copy the value if it must
    // outlive the contact.
    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& displayName() const { return m_displayName; }
    [[nodiscard]] const QString& realname() const { return m_realname; }
    [[nodiscard]] const QString& avatar() const { return m_avatar; }
    // A number rather than a bool, because 2 is a valid value as well.
    [[nodiscard]] qint64 isGroup() const { return m_isGroup; }
    [[nodiscard]] const QString& index() const { return m_index; }
    [[nodiscard]] const QString& namePy() const { return m_namePy; }
    [[nodiscard]] const QString& account() const { return m_account; }
    [[nodiscard]] qint64 isOnline() const { return m_isOnline; }
    [[nodiscard]] qint64 role() const { return m_role; }
    [[nodiscard]] const QString& ownerId() const { return m_ownerId; }
    [[nodiscard]] const QJsonObject& extra() const { return m_extra; }

    // Account and extra are not compared.
    bool operator==(const Contact& other) const;

private:
    QString m_id;
    QString m_displayName;
    QString m_realname;
    QString m_avatar;
    // The integers need these initial values: the defaulted constructor would otherwise leave them
    // undefined.
    qint64 m_isGroup = 0;
    QString m_index;
    QString m_namePy;
    QString m_account;
    qint64 m_isOnline = 0;
    qint64 m_role = 0;
    QString m_ownerId;
    // The server's fields that have no member above.
    QJsonObject m_extra;
};

// Kept in the same namespace as Contact, so that Qt's hashed containers find it by argument
// lookup.
size_t qHash(const Contact& c, size_t seed = 0);

} // namespace vt
