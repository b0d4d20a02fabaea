/*
 * Builds the INSERT texts shared by the data-access classes and turns result rows into row
 * structs. The readers fetch columns by index, so a query must select them in the order of the
 * matching column list, and list and reader have to change together. MessageRowReader yields the
 * same values as readMessage but sends the repeating text columns through small caches, which pays
 * off when one reader serves all rows of a query.
 */
#include "data/db/db_tables.h"

#include <QHash>

#include <cstring>

namespace vt::tables {

// For n = 3 the result is "?, ?, ?". For n = 0 it is empty, which leaves "IN ()", a form SQLite
// accepts and that matches no row.
QByteArray placeholders(qsizetype n)
{
    QByteArray out;
    // The text needs 3n - 2 bytes, so this covers it without growing.
    out.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i) {
        out += i == 0 ? "?" : ", ?";
    }
    return out;
}

// With columns id and unread and the conflict key id, the tail reads "ON CONFLICT (id) DO UPDATE
// SET unread = excluded.unread". The caller binds its values in the order of the columns. The mask
// must describe exactly these columns, because a cache hit returns the stored text without looking
// at them.
QByteArray insertSql(const char* table, quint32 presentMask, const QList<const char*>& columns,
    const char* conflictKey)
{
    // Used only on the database worker.
    static thread_local QHash<QByteArray, QByteArray> cache;
    // A null conflict key adds nothing after the last bar, so the plain insert and the upsert of
    // one column set get separate entries.
    const QByteArray key = QByteArray(table) + '|' + QByteArray::number(presentMask) + '|'
        + (conflictKey ? conflictKey : "");
    if (auto it = cache.constFind(key); it != cache.constEnd()) {
        return *it;
    }
    QByteArray names;
    QByteArray marks;
    QByteArray updates;
    for (const char* column : columns) {
        if (!names.isEmpty()) {
            names += ", ";
            marks += ", ";
        }
        names += column;
        marks += '?';
        // The key column is left out of the update because it already equals the incoming value
        // when the conflict arises. The comparison is by text, since equal names may have
        // different addresses.
        if (conflictKey && qstrcmp(column, conflictKey) != 0) {
            if (!updates.isEmpty()) {
                updates += ", ";
            }
            updates += QByteArray(column) + " = excluded." + column;
        }
    }
    QByteArray sql = QByteArray("INSERT INTO ") + table + " (" + names + ") VALUES (" + marks + ")";
    if (conflictKey) {
        // When the key is the only column present there is nothing to set, and an UPDATE SET
        // without assignments would not parse, so the existing row is left alone.
        sql += QByteArray(" ON CONFLICT (") + conflictKey + ") DO "
            + (updates.isEmpty() ? QByteArray("NOTHING") : "UPDATE SET " + updates);
    }
    cache.insert(key, sql);
    return sql;
}

const QByteArray kMessageColumns = "local_id, server_id, msg_id, client_id, status, "
                                   "conversation_id, from_user_id, from_user_name, "
                                   "from_user_avatar, to_contact_id, to_user, type, content, "
                                   "send_time, at_users, ext, is_group, is_read, is_undo, "
                                   "is_mobile, extra";

const QByteArray kConversationColumns = "id, display_name, avatar, last_content, "
                                        "last_send_time, last_type, is_group, unread, is_at, "
                                        "is_top, is_notice, role, dep_id, is_online, draft, "
                                        "extra, updated_at";

const QByteArray kContactColumns = "id, display_name, real_name, avatar, is_group, "
                                   "index_letter, name_py, account, is_online, role, owner_id, "
                                   "extra, updated_at";

// The statement must already stand on a row. The three nullable ids are read as optionals, which
// keeps NULL apart from 0 and from empty text.
DbMessage readMessage(const SqlStatement& st)
{
    DbMessage r;
    r.localId = st.integer(0);
    r.serverId = st.optInteger(1);
    r.msgId = st.optText(2);
    r.clientId = st.optText(3);
    r.status = st.text(4);
    r.conversationId = st.text(5);
    r.fromUserId = st.text(6);
    r.fromUserName = st.text(7);
    r.fromUserAvatar = st.text(8);
    r.toContactId = st.text(9);
    r.toUser = st.text(10);
    r.type = st.text(11);
    r.content = st.text(12);
    r.sendTime = st.integer(13);
    r.atUsers = st.text(14);
    r.ext = st.text(15);
    r.isGroup = st.integer(16);
    r.isRead = st.integer(17);
    r.isUndo = st.integer(18);
    r.isMobile = st.integer(19);
    r.extra = st.text(20);
    return r;
}

// Returns a string that shares its buffer with an earlier equal value where one of the four slots
// still holds it.
QString MessageRowReader::RecentTexts::take(QUtf8StringView utf8)
{
    if (utf8.isNull()) {
        return {}; // NULL reads as a null string, as text() reads it
    }
    const qsizetype size = utf8.size();
    // Runs before a slot is touched, because a slot has room for just kMaxBytes: 120 bytes are
    // still shared, 121 are converted afresh. It also keeps a long value from pushing out short
    // ones.
    if (size > kMaxBytes) {
        return QString::fromUtf8(utf8.data(), size);
    }
    // An unused slot has size -1, which no real length equals, so its uninitialised bytes are not
    // compared.
    for (const Entry& e : m_entries) {
        if (e.size == size && std::memcmp(e.bytes.data(), utf8.data(), size_t(size)) == 0) {
            return e.text;
        }
    }
    // Slots are replaced in turn whether or not they were hit lately. With values A, B, C, D
    // stored, a fifth value E overwrites A, and the next A is converted again.
    Entry& slot = m_entries[size_t(m_next)];
    m_next = (m_next + 1) % int(m_entries.size());
    slot.text = QString::fromUtf8(utf8.data(), size);
    slot.size = size;
    // The view does not own its bytes, so the slot keeps a copy to compare later rows against.
    std::memcpy(slot.bytes.data(), utf8.data(), size_t(size));
    return slot.text;
}

// The numbers of m_recent are cache slots, one per repeating column, and not column indexes.
// Separate caches keep a run of different sender names from pushing out the status or type.
DbMessage MessageRowReader::read(const SqlStatement& st)
{
    DbMessage r;
    r.localId = st.integer(0);
    r.serverId = st.optInteger(1);
    r.msgId = st.optText(2);
    r.clientId = st.optText(3);
    r.status = m_recent[0].take(st.utf8(4));
    r.conversationId = m_recent[1].take(st.utf8(5));
    r.fromUserId = m_recent[2].take(st.utf8(6));
    r.fromUserName = m_recent[3].take(st.utf8(7));
    r.fromUserAvatar = m_recent[4].take(st.utf8(8));
    r.toContactId = m_recent[5].take(st.utf8(9));
    r.toUser = m_recent[6].take(st.utf8(10));
    r.type = m_recent[7].take(st.utf8(11));
    // Read directly because message texts seldom repeat; caching them would add comparisons for
    // little sharing.
    r.content = st.text(12);
    r.sendTime = st.integer(13);
    r.atUsers = m_recent[8].take(st.utf8(14));
    r.ext = m_recent[9].take(st.utf8(15));
    r.isGroup = st.integer(16);
    r.isRead = st.integer(17);
    r.isUndo = st.integer(18);
    r.isMobile = st.integer(19);
    r.extra = st.text(20);
    return r;
}

// Index 14 is the draft and 16 the update time, so a query that leaves out the draft would shift
// both later fields.
DbConversation readConversation(const SqlStatement& st)
{
    DbConversation r;
    r.id = st.text(0);
    r.displayName = st.text(1);
    r.avatar = st.text(2);
    r.lastContent = st.text(3);
    r.lastSendTime = st.integer(4);
    r.lastType = st.text(5);
    r.isGroup = st.integer(6);
    r.unread = st.integer(7);
    r.isAt = st.integer(8);
    r.isTop = st.integer(9);
    r.isNotice = st.integer(10);
    r.role = st.integer(11);
    r.depId = st.integer(12);
    r.isOnline = st.integer(13);
    r.draft = st.text(14);
    r.extra = st.text(15);
    r.updatedAt = st.integer(16);
    return r;
}

// Expects the order of kContactColumns, where real_name at index 2 moves avatar to 3.
DbContact readContact(const SqlStatement& st)
{
    DbContact r;
    r.id = st.text(0);
    r.displayName = st.text(1);
    r.realName = st.text(2);
    r.avatar = st.text(3);
    r.isGroup = st.integer(4);
    r.indexLetter = st.text(5);
    r.namePy = st.text(6);
    r.account = st.text(7);
    r.isOnline = st.integer(8);
    r.role = st.integer(9);
    r.ownerId = st.text(10);
    r.extra = st.text(11);
    r.updatedAt = st.integer(12);
    return r;
}

} // namespace vt::tables
