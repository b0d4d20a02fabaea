#pragma once

#include "data/store/saved_account.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The remembered accounts as the accounts page lists them, most recently used first.
class AccountListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the accounts page's controller")
public:
    enum Role {
        UserIdRole = Qt::UserRole + 1, // the account's user id
        NameRole, // the user's display name
        VantorellIdRole, // the account name, else the user id
        AvatarRole, // picture address ("" for the placeholder)
        CurrentRole, // the signed-in account
        SignedOutRole, // no token is remembered
        LastRole
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    void reset(QList<SavedAccount> accounts, const QString& currentUserId);
    [[nodiscard]] const SavedAccount* at(int row) const;
    [[nodiscard]] const QString& currentUserId() const { return m_current; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QList<SavedAccount> m_accounts;
    QString m_current;
};

} // namespace vt
