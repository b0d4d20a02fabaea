/*
 * Presents the latest result of a database watch as a flat Qt list model. The constructor starts
 * the watch, and each result it signals replaces all rows through onResult. Views read the rows by
 * role, while count and loaded have change signals of their own.
 */
#include "domain/contacts/contact_list_model.h"

#include "core/util/outside_text.h"

namespace vt {

ContactListModel::ContactListModel(std::unique_ptr<Watch<QList<Contact>>> watch, QObject* parent)
    : QAbstractListModel(parent)
    , m_watch(std::move(watch))
{
    // Connected before the start, so that a result signalled during start isn't missed.
    connect(m_watch.get(), &QueryWatch::resultReady, this, &ContactListModel::onResult);
    m_watch->start();
}

ContactListModel::~ContactListModel() = default;

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this flat list and has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Contact& c = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return c.id();
    case DisplayNameRole:
        // The name is cleaned for display here; the stored contact keeps its raw text.
        return outside::shownName(c.title());
    case AvatarRole:
        return c.avatar();
    case IsGroupRole:
        return c.isGroup();
    case IndexRole:
        return c.index();
    case NamePyRole:
        return c.namePy();
    case AccountRole:
        return c.account();
    case IsOnlineRole:
        return c.isOnline();
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactListModel::roleNames() const
{
    return {
        { IdRole, "contactId" },
        { DisplayNameRole, "displayName" },
        { AvatarRole, "avatar" },
        { IsGroupRole, "isGroup" },
        { IndexRole, "indexLetter" },
        { NamePyRole, "namePy" },
        { AccountRole, "account" },
        { IsOnlineRole, "isOnline" },
    };
}

void ContactListModel::onResult()
{
    const int before = count();
    // Whole-list replacement: the contact book changes in batches from the server.
    beginResetModel();
    m_rows = m_watch->result();
    endResetModel();
    // Signalled after the reset, so a handler that reads the model sees the new rows.
    if (count() != before) {
        Q_EMIT countChanged();
    }
    // Set by the first result even if it is empty, which lets a view tell an empty list from one
    // still loading.
    if (!m_loaded) {
        m_loaded = true;
        Q_EMIT loadedChanged();
    }
}

} // namespace vt
