/*
 * Flattens fixed entries, system contacts and friends into one list of rows and serves it by role.
 * setContent builds the rows, then either resets the model or reports the single rows that
 * changed. setSelection moves the highlight, which is worked out from the two selected ids on each
 * read and not stored in a row. Friend and system rows hold positions into the contact lists kept
 * beside them, so rows, lists, letters and header positions have to be replaced together.
 */
#include "features/contacts/contact_book_model.h"

#include "core/util/outside_text.h"

#include "domain/contacts/contact_index.h"

namespace vt {

namespace {

// ContactsController::activate and the row item's badge test compare against the same texts as
// literals, so a change here must be made there too.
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
    // Ends a stale or out-of-range index here, since m_rows.at() below requires a valid row.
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
    // letters[s] owns the slice of positions that begins at starts[s], and each position is an
    // index into friends. With letters A, B, starts 0, 2 and positions 3, 0, 1, section A shows
    // friends 3 and 0, section B friend 1.
    const ContactIndexOrder order = orderByIndex(friends);
    QList<Row> rows;
    rows.reserve(2 + systems.size() + order.letters.size() + friends.size());
    if (newFriends) {
        rows.append({ Entry, kNewFriends, {}, QStringLiteral("friend.newApply"), {}, false,
            QStringLiteral("personAdd"), QStringLiteral("#FA9D3B") });
    }
    rows.append({ Entry, kGroups, {}, QStringLiteral("user.group"), {}, false,
        QStringLiteral("group"), QStringLiteral("#07C160") });
    for (qsizetype i = 0; i < systems.size(); ++i) {
        // Row is filled by field order: the last two values are friendAt and systemAt. Reordering
        // the struct's fields would silently mix them up.
        rows.append({ Entry, systems.at(i).id(), {}, QStringLiteral("user.systemNotice"), {}, false,
            QStringLiteral("megaphone"), QStringLiteral("#2782D7"), -1, i });
    }
    QHash<QString, int> headers;
    for (qsizetype s = 0; s < order.letters.size(); ++s) {
        const QString& letter = order.letters.at(s);
        // Taken before the header is appended, so the size is the row it will get. With
        // newFriends, groups and one system contact ahead of it, the first header is row 3.
        headers.insert(letter, int(rows.size()));
        rows.append({ Header, letter, letter, {}, {}, false, {}, {} });
        // The last section has no next start and runs to the end of positions.
        const qsizetype end
            = s + 1 < order.starts.size() ? order.starts.at(s + 1) : order.positions.size();
        for (qsizetype k = order.starts.at(s); k < end; ++k) {
            const qsizetype at = order.positions.at(k);
            const Contact& c = friends.at(at);
            rows.append(
                { Friend, c.id(), c.title(), {}, c.avatar(), c.isOnline() == 1, {}, {}, at, -1 });
        }
    }
    QStringList letters = order.letters;

    // Same shape means the same number of rows with the same kind and key at each place. A rename
    // that moves a friend past another one therefore ends in a reset.
    bool sameShape = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameShape && i < rows.size(); ++i) {
        sameShape = rows.at(i).kind == m_rows.at(i).kind && rows.at(i).key == m_rows.at(i).key;
    }
    if (!sameShape) {
        beginResetModel();
        m_rows = std::move(rows);
        m_friends = friends;
        m_systems = systems;
        m_letters = std::move(letters);
        m_headers = std::move(headers);
        endResetModel();
        return;
    }
    // Same rows: a rename or a presence change updates only the rows it touched.
    QList<Row> old = std::exchange(m_rows, std::move(rows));
    // Replaced even when the shape is the same: a friend can keep its row while its position in
    // the list changes. This precedes the signals, so a handler that calls contactAt gets the new
    // contact.
    m_friends = friends;
    m_systems = systems;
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
    // The old highlight must be collected before the members change, because highlighted() reads
    // them. The second pass then finds the new one.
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

// The pointer leads into the model's own lists, so use or copy the contact before the next
// setContent. Headers and the two fixed entries have neither position and give nullptr.
const Contact* ContactBookModel::contactAt(int row) const
{
    if (row < 0 || row >= m_rows.size()) {
        return nullptr;
    }
    const Row& r = m_rows.at(row);
    if (r.friendAt >= 0) {
        return &m_friends.at(r.friendAt);
    }
    if (r.systemAt >= 0) {
        return &m_systems.at(r.systemAt);
    }
    return nullptr;
}

bool ContactBookModel::highlighted(const Row& row) const
{
    switch (row.kind) {
    case Entry:
        // System entries are never marked.
        return !m_selectedEntry.isEmpty() && m_selectedEntry == row.key
            && (row.key == kNewFriends || row.key == kGroups);
    case Friend:
        // An empty id means nothing is selected. The entry selection is tested separately, so a
        // friend and an entry can be marked at once.
        return !m_selectedContact.isEmpty() && m_selectedContact == row.key;
    case Header:
        return false;
    }
    return false;
}

} // namespace vt
