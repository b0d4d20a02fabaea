/*
 * Serves a snapshot of the remembered accounts, and the id of the one in use, to the view by role.
 * Both are replaced inside one model reset, so rows are not drawn with a current mark worked out
 * from an older id.
 */
#include "features/mine/account_list_model.h"

namespace vt {

void AccountListModel::reset(QList<SavedAccount> accounts, const QString& currentUserId)
{
    beginResetModel();
    m_accounts = std::move(accounts);
    m_current = currentUserId;
    endResetModel();
}

// The pointer leads into m_accounts and is no longer valid after the next reset(), so a coroutine
// must copy the account before it suspends.
const SavedAccount* AccountListModel::at(int row) const
{
    return row >= 0 && row < m_accounts.size() ? &m_accounts.at(row) : nullptr;
}

int AccountListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_accounts.size());
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const
{
    const SavedAccount* account
        = checkIndex(index, CheckIndexOption::IndexIsValid) ? at(index.row()) : nullptr;
    if (!account) {
        return {};
    }
    switch (role) {
    case UserIdRole:
        return account->user.userId;
    case NameRole:
        return account->name();
    case VantorellIdRole:
        return account->vantorellId();
    case AvatarRole:
        return account->user.avatar;
    case CurrentRole:
        // An empty current id marks no row, not even one whose own user id is empty.
        return !m_current.isEmpty() && account->user.userId == m_current;
    case SignedOutRole:
        return account->authToken.isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> AccountListModel::roleNames() const
{
    return {
        { UserIdRole, "userId" },
        { NameRole, "name" },
        { VantorellIdRole, "vantorellId" },
        { AvatarRole, "avatar" },
        { CurrentRole, "current" },
        { SignedOutRole, "signedOut" },
    };
}

} // namespace vt
