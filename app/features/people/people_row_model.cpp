/*
 * Serves a flat list of people rows to QML, with one role per row field, and swaps the whole list
 * at once when its contents change.
 */
#include "features/people/people_row_model.h"

#include "core/util/outside_text.h"

namespace vt {

int PeopleRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PeopleRowModel::data(const QModelIndex& index, int role) const
{
    // A stale or out-of-range index gives an empty value instead of reaching m_rows.at, which
    // requires a valid row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const PeopleRow& r = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return r.id;
    case TitleRole:
        return outside::shownName(r.title);
    case AvatarRole:
        return r.avatar;
    case DetailRole:
        return r.detail;
    case ActionRole:
        return r.action;
    case KindRole:
        return r.kind;
    case RequestIdRole:
        return r.requestId;
    default:
        return {};
    }
}

QHash<int, QByteArray> PeopleRowModel::roleNames() const
{
    return { { IdRole, "rowId" }, { TitleRole, "title" }, { AvatarRole, "avatar" },
        { DetailRole, "detail" }, { ActionRole, "action" }, { KindRole, "kind" },
        { RequestIdRole, "requestId" } };
}

void PeopleRowModel::setRows(QList<PeopleRow> rows)
{
    // Equal rows cause no reset, so a reload with the same answer does not make views rebuild
    // their delegates.
    if (rows == m_rows) {
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

const PeopleRow* PeopleRowModel::at(int row) const
{
    // The pointer leads into m_rows, so it must not be kept past the next setRows.
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

} // namespace vt
