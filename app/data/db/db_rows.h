/*
 * Gives each local table a full row struct, compared, hashed and printed field by field, and a
 * companion struct whose columns may be absent. A companion reaches SQL through forEachPresent,
 * which hands a callback the position, the SQL name and the bindable value of each column that is
 * set. The statement builders collect these and so name just those columns. Positions follow
 * declaration order, which is also the order of the column lists and row readers in vt::tables. A
 * new column therefore has to go into the row, its hash and printout, the companion, the column
 * list and the reader together.
 */
#pragma once

// Row types and partial rows of the three local tables. Header-only so that the models can
// build and read rows without linking the database library.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace vt {

// A value bound to or read from SQLite: NULL, a 64-bit integer or text.
using SqlValue = std::variant<std::nullptr_t, qint64, QString>;

// A column of a partial row: absent, or present with a value.
template <typename T> using Col = std::optional<T>;

namespace rows {

// The plain overloads must stand before the optional template. Its inner call is looked up where
// the template is written, and neither qint64 nor QString would lead the compiler to vt::rows
// later.
inline SqlValue toSql(qint64 v)
{
    return v;
}
inline SqlValue toSql(const QString& v)
{
    return v;
}
// Handles the inner optional of a nullable column. An empty one becomes an explicit SQL NULL,
// which is a value to write and not a missing column.
template <typename T> SqlValue toSql(const std::optional<T>& v)
{
    return v ? toSql(*v) : SqlValue(nullptr);
}

// Walks the columns of a partial row in table order; f(position, name, value) is called for
// each present one.
template <typename F> struct Visitor {
    // Borrows the callable for the length of one forEachPresent call. When F is deduced as an
    // lvalue reference, F& collapses to that same reference, so the callback is not copied either
    // way.
    F& f;
    int position = 0;
};

// Handles one column and strips the outer optional, which says whether the column is present.
template <typename F, typename T> void put(Visitor<F>& v, const char* column, const Col<T>& col)
{
    if (col) {
        v.f(v.position, column, toSql(*col));
    }
    // Advances for absent columns too, so a position names a column and does not count the present
    // ones. A conversation companion with id and unread set reports positions 0 and 7, from which
    // tables::insert builds the mask 1 + 128 = 129.
    ++v.position;
}

inline QString show(qint64 v)
{
    return QString::number(v);
}
// The quotes keep text apart from null in the printout: an empty string shows as "" while an empty
// optional shows as null.
inline QString show(const QString& v)
{
    return u'"' + v + u'"';
}
template <typename T> QString show(const std::optional<T>& v)
{
    return v ? show(*v) : QStringLiteral("null");
}

// Hash helper that treats an empty optional apart from any value.
template <typename T> size_t hashOf(const std::optional<T>& v, size_t seed)
{
    // Qt's own overloads stay visible next to the vt::qHash ones of the models.
    using ::qHash;
    // Null gets a fixed hash input of its own. A chance collision with a real value costs only a
    // comparison, because equality still tells the two apart.
    return v ? qHash(*v, seed) : qHash(quintptr(0x9e37), seed);
}
// Takes the non-optional fields. For an optional field both templates match and the compiler picks
// the more specialised one above.
template <typename T> size_t hashOf(const T& v, size_t seed)
{
    using ::qHash;
    return qHash(v, seed);
}

// Folds the fields from left to right, each hashed with the result so far as its seed. The
// position of a value thus counts: two rows with toContactId and toUser swapped will normally hash
// differently.
template <typename... T> size_t hashAll(size_t seed, const T&... fields)
{
    ((seed = hashOf(fields, seed) ^ (seed << 6)), ...);
    return seed;
}

} // namespace rows

// One bit per table, so that a set of tables fits in a TableMask: conversations and contacts
// together are 1 | 4 = 5. A further table would need the next free bit, 8.
enum class Table : quint8 {
    Conversations = 1,
    Messages = 2,
    Contacts = 4,
};
using TableMask = quint8;
// The sum of the table bits, 1 + 2 + 4. It has to grow with the enum, or a new table would be left
// out of what is meant to cover all of them.
constexpr TableMask kAllTables = 7;
constexpr TableMask maskOf(Table t)
{
    return static_cast<TableMask>(t);
}

// A complete message row. The defaults apply to rows built in C++; a companion does not use them,
// so a column it leaves out of an insert gets whatever the table's schema provides.
struct DbMessage {
    qint64 localId = 0;
    std::optional<qint64> serverId;
    // May be null or empty, and code that needs a message known to the server has to rule out
    // both, as HistoryGapDao::moveOffOn does in its query.
    std::optional<QString> msgId;
    std::optional<QString> clientId;
    QString status = QStringLiteral("sent");
    QString conversationId;
    QString fromUserId;
    QString fromUserName;
    QString fromUserAvatar;
    QString toContactId;
    QString toUser;
    QString type = QStringLiteral("text");
    QString content;
    qint64 sendTime = 0;
    // Holds JSON as text. The defaults of this and the next field are an empty array and an empty
    // object, so a reader can parse them without a special case for unset values.
    QString atUsers = QStringLiteral("[]");
    QString ext = QStringLiteral("{}");
    // Flags are stored as integers because SqlValue has no boolean alternative; zero is the unset
    // state.
    qint64 isGroup = 0;
    qint64 isRead = 0;
    qint64 isUndo = 0;
    qint64 isMobile = 0;
    QString extra;

    // Compares the local id as well, so two rows with the same content stored under different
    // local ids are not equal.
    bool operator==(const DbMessage&) const = default;

    // Prints the fields whole, message content included, so the result can be as long as the
    // message.
    [[nodiscard]] QString toString() const
    {
        using rows::show;
        return QStringLiteral("DbMessage(localId: ") + show(localId)
            + QStringLiteral(", serverId: ") + show(serverId) + QStringLiteral(", msgId: ")
            + show(msgId) + QStringLiteral(", clientId: ") + show(clientId)
            + QStringLiteral(", status: ") + show(status) + QStringLiteral(", conversationId: ")
            + show(conversationId) + QStringLiteral(", fromUserId: ") + show(fromUserId)
            + QStringLiteral(", fromUserName: ") + show(fromUserName)
            + QStringLiteral(", fromUserAvatar: ") + show(fromUserAvatar)
            + QStringLiteral(", toContactId: ") + show(toContactId) + QStringLiteral(", toUser: ")
            + show(toUser) + QStringLiteral(", type: ") + show(type) + QStringLiteral(", content: ")
            + show(content) + QStringLiteral(", sendTime: ") + show(sendTime)
            + QStringLiteral(", atUsers: ") + show(atUsers) + QStringLiteral(", ext: ") + show(ext)
            + QStringLiteral(", isGroup: ") + show(isGroup) + QStringLiteral(", isRead: ")
            + show(isRead) + QStringLiteral(", isUndo: ") + show(isUndo)
            + QStringLiteral(", isMobile: ") + show(isMobile) + QStringLiteral(", extra: ")
            + show(extra) + u')';
    }
};

// Lives in namespace vt so that Qt's hash containers find it by argument-dependent lookup. It may
// use only fields that operator== compares, since equal rows must hash alike.
inline size_t qHash(const DbMessage& r, size_t seed = 0)
{
    return rows::hashAll(seed, r.localId, r.serverId, r.msgId, r.clientId, r.status,
        r.conversationId, r.fromUserId, r.fromUserName, r.fromUserAvatar, r.toContactId, r.toUser,
        r.type, r.content, r.sendTime, r.atUsers, r.ext, r.isGroup, r.isRead, r.isUndo, r.isMobile,
        r.extra);
}

// A partial message row for inserts and updates. Its 21 columns take positions 0 to 20, which fit
// the 32-bit mask that tables::insert shifts a bit into; more than 32 columns would not.
struct DbMessagesCompanion {
    Col<qint64> localId;
    // Has three states. An empty outer optional leaves the column out of the statement, a present
    // but empty inner one writes NULL, and a present number writes that number. Assigning
    // std::nullopt directly gives the first state, so writing NULL takes an explicit inner
    // optional.
    Col<std::optional<qint64>> serverId;
    Col<std::optional<QString>> msgId;
    Col<std::optional<QString>> clientId;
    Col<QString> status;
    Col<QString> conversationId;
    Col<QString> fromUserId;
    Col<QString> fromUserName;
    Col<QString> fromUserAvatar;
    Col<QString> toContactId;
    Col<QString> toUser;
    Col<QString> type;
    Col<QString> content;
    Col<qint64> sendTime;
    Col<QString> atUsers;
    Col<QString> ext;
    Col<qint64> isGroup;
    Col<qint64> isRead;
    Col<qint64> isUndo;
    Col<qint64> isMobile;
    Col<QString> extra;

    bool operator==(const DbMessagesCompanion&) const = default;

    // Calls f(position, columnName, value) for each present column, in table order.
    template <typename F> void forEachPresent(F&& f) const
    {
        using rows::put;
        // The counter starts at 0 and each put below moves it on by one, so the order of the calls
        // is what gives a column its position. It has to stay the order of kMessageColumns.
        rows::Visitor<F> v { f };
        put(v, "local_id", localId);
        put(v, "server_id", serverId);
        put(v, "msg_id", msgId);
        put(v, "client_id", clientId);
        put(v, "status", status);
        put(v, "conversation_id", conversationId);
        put(v, "from_user_id", fromUserId);
        put(v, "from_user_name", fromUserName);
        put(v, "from_user_avatar", fromUserAvatar);
        put(v, "to_contact_id", toContactId);
        put(v, "to_user", toUser);
        put(v, "type", type);
        put(v, "content", content);
        put(v, "send_time", sendTime);
        put(v, "at_users", atUsers);
        put(v, "ext", ext);
        put(v, "is_group", isGroup);
        put(v, "is_read", isRead);
        put(v, "is_undo", isUndo);
        put(v, "is_mobile", isMobile);
        put(v, "extra", extra);
    }
    // Tests presence and not content: an empty conversation id passes. The local id is not asked
    // for, so a row without one still counts as complete.
    [[nodiscard]] bool hasRequired() const { return conversationId.has_value(); }
};

// A complete conversation row, read back by tables::readConversation in this field order.
struct DbConversation {
    QString id;
    QString displayName;
    QString avatar;
    QString lastContent;
    qint64 lastSendTime = 0;
    QString lastType = QStringLiteral("text");
    qint64 isGroup = 0;
    qint64 unread = 0;
    qint64 isAt = 0;
    qint64 isTop = 0;
    // The one flag here that starts at 1, so a conversation built without naming it has it set.
    qint64 isNotice = 1;
    qint64 role = 0;
    qint64 depId = 0;
    qint64 isOnline = 0;
    QString draft;
    QString extra;
    // Tells a list sync whether the row was written here after the list was requested. A local
    // write that leaves the old time behind loses that protection.
    qint64 updatedAt = 0;

    bool operator==(const DbConversation&) const = default;

    [[nodiscard]] QString toString() const
    {
        using rows::show;
        return QStringLiteral("DbConversation(id: ") + show(id) + QStringLiteral(", displayName: ")
            + show(displayName) + QStringLiteral(", avatar: ") + show(avatar)
            + QStringLiteral(", lastContent: ") + show(lastContent)
            + QStringLiteral(", lastSendTime: ") + show(lastSendTime)
            + QStringLiteral(", lastType: ") + show(lastType) + QStringLiteral(", isGroup: ")
            + show(isGroup) + QStringLiteral(", unread: ") + show(unread)
            + QStringLiteral(", isAt: ") + show(isAt) + QStringLiteral(", isTop: ") + show(isTop)
            + QStringLiteral(", isNotice: ") + show(isNotice) + QStringLiteral(", role: ")
            + show(role) + QStringLiteral(", depId: ") + show(depId)
            + QStringLiteral(", isOnline: ") + show(isOnline) + QStringLiteral(", draft: ")
            + show(draft) + QStringLiteral(", extra: ") + show(extra)
            + QStringLiteral(", updatedAt: ") + show(updatedAt) + u')';
    }
};

// Includes updatedAt, as operator== does, so a row that was only stamped anew counts as a
// different value.
inline size_t qHash(const DbConversation& r, size_t seed = 0)
{
    return rows::hashAll(seed, r.id, r.displayName, r.avatar, r.lastContent, r.lastSendTime,
        r.lastType, r.isGroup, r.unread, r.isAt, r.isTop, r.isNotice, r.role, r.depId, r.isOnline,
        r.draft, r.extra, r.updatedAt);
}

// A partial conversation row. Leaving draft absent is how an upsert spares it: the column then
// appears neither in the insert nor in the update part, and a stored draft stays as it is.
struct DbConversationsCompanion {
    Col<QString> id;
    Col<QString> displayName;
    Col<QString> avatar;
    Col<QString> lastContent;
    Col<qint64> lastSendTime;
    Col<QString> lastType;
    Col<qint64> isGroup;
    Col<qint64> unread;
    Col<qint64> isAt;
    Col<qint64> isTop;
    Col<qint64> isNotice;
    Col<qint64> role;
    Col<qint64> depId;
    Col<qint64> isOnline;
    Col<QString> draft;
    Col<QString> extra;
    Col<qint64> updatedAt;

    bool operator==(const DbConversationsCompanion&) const = default;

    // Positions run from 0 for id to 16 for updated_at. ListWriter keeps a 32-bit mask for its
    // statement as well, so the same limit on columns applies.
    template <typename F> void forEachPresent(F&& f) const
    {
        using rows::put;
        rows::Visitor<F> v { f };
        put(v, "id", id);
        put(v, "display_name", displayName);
        put(v, "avatar", avatar);
        put(v, "last_content", lastContent);
        put(v, "last_send_time", lastSendTime);
        put(v, "last_type", lastType);
        put(v, "is_group", isGroup);
        put(v, "unread", unread);
        put(v, "is_at", isAt);
        put(v, "is_top", isTop);
        put(v, "is_notice", isNotice);
        put(v, "role", role);
        put(v, "dep_id", depId);
        put(v, "is_online", isOnline);
        put(v, "draft", draft);
        put(v, "extra", extra);
        put(v, "updated_at", updatedAt);
    }
    // The id is the key of the row, so a companion without it can patch an existing conversation
    // but not describe a new one.
    [[nodiscard]] bool hasRequired() const { return id.has_value(); }
};

// A complete contact row. None of its columns is optional, so unlike a message it has no way to
// hold NULL apart from empty text or zero.
struct DbContact {
    QString id;
    QString displayName;
    QString realName;
    QString avatar;
    qint64 isGroup = 0;
    QString indexLetter;
    QString namePy;
    QString account;
    qint64 isOnline = 0;
    qint64 role = 0;
    QString ownerId;
    QString extra;
    qint64 updatedAt = 0;

    bool operator==(const DbContact&) const = default;

    [[nodiscard]] QString toString() const
    {
        using rows::show;
        return QStringLiteral("DbContact(id: ") + show(id) + QStringLiteral(", displayName: ")
            + show(displayName) + QStringLiteral(", realName: ") + show(realName)
            + QStringLiteral(", avatar: ") + show(avatar) + QStringLiteral(", isGroup: ")
            + show(isGroup) + QStringLiteral(", indexLetter: ") + show(indexLetter)
            + QStringLiteral(", namePy: ") + show(namePy) + QStringLiteral(", account: ")
            + show(account) + QStringLiteral(", isOnline: ") + show(isOnline)
            + QStringLiteral(", role: ") + show(role) + QStringLiteral(", ownerId: ")
            + show(ownerId) + QStringLiteral(", extra: ") + show(extra)
            + QStringLiteral(", updatedAt: ") + show(updatedAt) + u')';
    }
};

// Has to change together with the fields, since a field missing here would still be compared but
// would no longer spread rows over the hash buckets.
inline size_t qHash(const DbContact& r, size_t seed = 0)
{
    return rows::hashAll(seed, r.id, r.displayName, r.realName, r.avatar, r.isGroup, r.indexLetter,
        r.namePy, r.account, r.isOnline, r.role, r.ownerId, r.extra, r.updatedAt);
}

// A partial contact row with 13 columns at positions 0 to 12. Each has a single optional level, so
// a column is either left out or written with a real value.
struct DbContactsCompanion {
    Col<QString> id;
    Col<QString> displayName;
    Col<QString> realName;
    Col<QString> avatar;
    Col<qint64> isGroup;
    Col<QString> indexLetter;
    Col<QString> namePy;
    Col<QString> account;
    Col<qint64> isOnline;
    Col<qint64> role;
    Col<QString> ownerId;
    Col<QString> extra;
    Col<qint64> updatedAt;

    bool operator==(const DbContactsCompanion&) const = default;

    // The same column name can sit elsewhere in another table: avatar is position 3 here but 2 for
    // conversations. A mask therefore means something only together with its table, which is why
    // insertSql puts the table name in its cache key.
    template <typename F> void forEachPresent(F&& f) const
    {
        using rows::put;
        rows::Visitor<F> v { f };
        put(v, "id", id);
        put(v, "display_name", displayName);
        put(v, "real_name", realName);
        put(v, "avatar", avatar);
        put(v, "is_group", isGroup);
        put(v, "index_letter", indexLetter);
        put(v, "name_py", namePy);
        put(v, "account", account);
        put(v, "is_online", isOnline);
        put(v, "role", role);
        put(v, "owner_id", ownerId);
        put(v, "extra", extra);
        put(v, "updated_at", updatedAt);
    }
    // Holds for a present but empty id too; a caller that needs a usable id has to check its text.
    [[nodiscard]] bool hasRequired() const { return id.has_value(); }
};

} // namespace vt
