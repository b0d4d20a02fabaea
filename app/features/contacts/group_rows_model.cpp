/*
 * Serves a list of groups to a view as flat rows. setGroups swaps the whole list together with the
 * user id, and data reads both when a view asks for a row's roles.
 */
#include "features/contacts/group_rows_model.h"

#include "core/util/outside_text.h"

namespace vt {

int GroupRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant GroupRowsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Contact& g = m_groups.at(index.row());
    switch (role) {
    case IdRole:
        return g.id();
    case TitleRole:
        return outside::shownName(g.title());
    case AvatarRole:
        return g.avatar();
    case OwnedRole:
        return g.isOwner(m_userId);
    default:
        return {};
    }
}

QHash<int, QByteArray> GroupRowsModel::roleNames() const
{
    return {
        { IdRole, "groupId" },
        { TitleRole, "title" },
        { AvatarRole, "avatar" },
        { OwnedRole, "owned" },
    };
}

void GroupRowsModel::setGroups(QList<Contact> groups, const QString& userId)
{
    const qsizetype before = m_groups.size();
    // The reset covers the user id as well, since the owned role of a row depends on it.
    beginResetModel();
    m_groups = std::move(groups);
    m_userId = userId;
    endResetModel();
    // Replacing 3 groups with 3 others resets the rows but leaves the count untold.
    if (before != m_groups.size()) {
        Q_EMIT countChanged();
    }
}

} // namespace vt
