/*
 * Presents the finished rows to QML as a flat list, one role per field. The controller hands over
 * a complete new list through setRows, and data only reads from it.
 */
#include "features/group_members/group_members_model.h"

#include "core/util/outside_text.h"

namespace vt {

int GroupMembersModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent yields 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GroupMembersModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes, those past the end and those of another model, so the at() below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const GroupMemberRow& r = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return r.member.id;
    case NameRole:
        return outside::shownName(r.member.displayName);
    case AvatarRole:
        return r.member.avatar;
    case RoleTagKeyRole:
        return r.roleTagKey;
    case RoleTagColorRole:
        return r.roleTagColor;
    case MineRole:
        return r.mine;
    case MuteLabelRole:
        return r.muteLabel;
    case CanManageRole:
        return r.canManage;
    default:
        return {};
    }
}

QHash<int, QByteArray> GroupMembersModel::roleNames() const
{
    return {
        { IdRole, "memberId" },
        { NameRole, "displayName" },
        { AvatarRole, "avatar" },
        { RoleTagKeyRole, "roleTagKey" },
        { RoleTagColorRole, "roleTagColor" },
        { MineRole, "mine" },
        { MuteLabelRole, "muteLabel" },
        { CanManageRole, "canManage" },
    };
}

void GroupMembersModel::setRows(QList<GroupMemberRow> rows)
{
    // Rebuilds often produce the same rows; skipping the reset then keeps the view from recreating
    // its delegates.
    if (rows == m_rows) {
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

} // namespace vt
