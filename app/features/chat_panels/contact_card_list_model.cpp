/*
 * Holds the contact rows of the card picker together with the id of the picked one. Whether a row
 * is selected is worked out from that id on reading, so the mark follows the contact when the rows
 * are replaced or filtered.
 */
#include "features/chat_panels/contact_card_list_model.h"

#include "core/util/outside_text.h"

namespace vt {

int ContactCardListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContactCardListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Contact& c = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return c.id();
    case NameRole:
        return outside::shownName(c.title());
    case AvatarRole:
        return c.avatar();
    case SelectedRole:
        // The empty id means no pick, so it must not match a contact, even one whose own id is
        // empty.
        return !m_selectedId.isEmpty() && c.id() == m_selectedId;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactCardListModel::roleNames() const
{
    return { { IdRole, "contactId" }, { NameRole, "name" }, { AvatarRole, "avatar" },
        { SelectedRole, "selected" } };
}

void ContactCardListModel::setRows(QList<Contact> rows, const QString& selectedId)
{
    const int before = int(m_rows.size());
    beginResetModel();
    m_rows = std::move(rows);
    m_selectedId = selectedId;
    endResetModel();
    // The count is compared with the one taken before the reset, since a search can replace the
    // rows and leave their number as it was.
    if (before != m_rows.size()) {
        Q_EMIT countChanged();
    }
}

void ContactCardListModel::setSelectedId(const QString& selectedId)
{
    if (selectedId == m_selectedId) {
        return;
    }
    m_selectedId = selectedId;
    if (!m_rows.isEmpty()) {
        // The old and the new pick both change, so the whole range is announced, but for the
        // selected role alone. With 5 rows that is index 0 to 4; an empty list has no such range
        // and is skipped.
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), { SelectedRole });
    }
}

} // namespace vt
