#include "features/contacts/contact_book_model.h"

#include "core/util/outside_text.h"

#include "domain/contacts/contact_index.h"

namespace vt {

namespace {

const QString kNewFriends = QStringLiteral("newFriends");
const QString kGroups = QStringLiteral("groups");

} // namespace

ContactBookModel::ContactBookModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ContactBookModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContactBookModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return int(row.kind);
    case KeyRole:
        return row.key;
    case TitleRole:
        return outside::shownName(row.title);
    case TitleKeyRole:
        return row.titleKey;
    case AvatarRole:
        return row.avatar;
    case OnlineRole:
        return row.online;
    case IconRole:
        return row.icon;
    case TileColorRole:
        return row.tile;
    case HighlightedRole:
        return highlighted(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactBookModel::roleNames() const
{
    return {
        { KindRole, "kind" },
        { KeyRole, "key" },
        { TitleRole, "title" },
        { TitleKeyRole, "titleKey" },
        { AvatarRole, "avatar" },
        { OnlineRole, "online" },
        { IconRole, "icon" },
        { TileColorRole, "tileColor" },
        { HighlightedRole, "highlighted" },
    };
}

void ContactBookModel::setContent(
    const QList<Contact>& friends, const QList<Contact>& systems, bool newFriends)
{
    QList<Row> rows;
    QHash<int, Contact> contacts;
    if (newFriends) {
        rows.append({ Entry, kNewFriends, {}, QStringLiteral("friend.newApply"), {}, false,
            QStringLiteral("personAdd"), QStringLiteral("#FA9D3B") });
    }
    rows.append({ Entry, kGroups, {}, QStringLiteral("user.group"), {}, false,
        QStringLiteral("group"), QStringLiteral("#07C160") });
    for (const Contact& system : systems) {
        contacts.insert(int(rows.size()), system);
        rows.append({ Entry, system.id(), {}, QStringLiteral("user.systemNotice"), {}, false,
            QStringLiteral("megaphone"), QStringLiteral("#2782D7") });
    }
    QStringList letters;
    QHash<QString, int> headers;
    for (const ContactGroup& section : groupByIndex(friends)) {
        letters.append(section.letter);
        headers.insert(section.letter, int(rows.size()));
        rows.append({ Header, section.letter, section.letter, {}, {}, false, {}, {} });
        for (const Contact& c : section.contacts) {
            contacts.insert(int(rows.size()), c);
            rows.append({ Friend, c.id(), c.title(), {}, c.avatar(), c.isOnline() == 1, {}, {} });
        }
    }

    bool sameShape = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameShape && i < rows.size(); ++i) {
        sameShape = rows.at(i).kind == m_rows.at(i).kind && rows.at(i).key == m_rows.at(i).key;
    }
    if (!sameShape) {
        beginResetModel();
        m_rows = std::move(rows);
        m_contacts = std::move(contacts);
        m_letters = std::move(letters);
        m_headers = std::move(headers);
        endResetModel();
        return;
    }
    // Same rows: a rename or a presence change updates only the rows it touched.
    QList<Row> old = std::exchange(m_rows, std::move(rows));
    m_contacts = std::move(contacts);
    m_letters = std::move(letters);
    m_headers = std::move(headers);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (!(m_rows.at(i) == old.at(i))) {
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
}

void ContactBookModel::setSelection(const QString& contactId, const QString& entry)
{
    if (contactId == m_selectedContact && entry == m_selectedEntry) {
        return;
    }
    QList<int> touched;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (highlighted(m_rows.at(i))) {
            touched.append(int(i));
        }
    }
    m_selectedContact = contactId;
    m_selectedEntry = entry;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (highlighted(m_rows.at(i))) {
            touched.append(int(i));
        }
    }
    for (int row : std::as_const(touched)) {
        Q_EMIT dataChanged(index(row), index(row), { HighlightedRole });
    }
}

int ContactBookModel::rowOfLetter(const QString& letter) const
{
    return m_headers.value(letter, -1);
}

const Contact* ContactBookModel::contactAt(int row) const
{
    const auto it = m_contacts.constFind(row);
    return it == m_contacts.cend() ? nullptr : &it.value();
}

bool ContactBookModel::highlighted(const Row& row) const
{
    switch (row.kind) {
    case Entry:
        // System entries are never marked.
        return !m_selectedEntry.isEmpty() && m_selectedEntry == row.key
            && (row.key == kNewFriends || row.key == kGroups);
    case Friend:
        return !m_selectedContact.isEmpty() && m_selectedContact == row.key;
    case Header:
        return false;
    }
    return false;
}

} // namespace vt
