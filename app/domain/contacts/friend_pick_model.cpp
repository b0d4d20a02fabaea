/*
 * Lists friends to choose from, each row with a picked flag. The owner supplies the rows together
 * with the set of picked ids, and may later replace the set alone without resetting the rows.
 */
#include "domain/contacts/friend_pick_model.h"

#include "core/util/outside_text.h"

namespace vt {

int FriendPickModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FriendPickModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Contact& c = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return c.id();
    case TitleRole:
        return outside::shownName(c.title());
    case AvatarRole:
        return c.avatar();
    case PickedRole:
        // Looked up by id, so a picked id without a row simply shows nowhere.
        return m_picked.contains(c.id());
    default:
        return {};
    }
}

QHash<int, QByteArray> FriendPickModel::roleNames() const
{
    return { { IdRole, "userId" }, { TitleRole, "title" }, { AvatarRole, "avatar" },
        { PickedRole, "picked" } };
}

void FriendPickModel::setRows(QList<Contact> rows, const QSet<QString>& picked)
{
    beginResetModel();
    // Rows and picks change inside one reset, so views never see new rows with old picks.
    m_rows = std::move(rows);
    m_picked = picked;
    endResetModel();
}

void FriendPickModel::setPicked(const QSet<QString>& picked)
{
    m_picked = picked;
    // With no rows the last index would be row -1, which is invalid.
    if (!m_rows.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), { PickedRole });
    }
}

} // namespace vt
