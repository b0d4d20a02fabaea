#include "data/db/conversation_dao.h"

#include "core/util/clock.h"
#include "core/util/log.h"
#include "data/db/db_tables.h"
#include "data/db/message_dao.h"

#include <QDateTime>
#include <QHash>
#include <QStringView>

#include <algorithm>
#include <optional>

namespace vt {

namespace {

std::optional<DbConversation> byId(SqlConnection& c, const QString& id)
{
    auto st = c.prepare(
        "SELECT " + tables::kConversationColumns + " FROM db_conversations WHERE id = ?");
    st.bind(1, id);
    if (st.next()) {
        return tables::readConversation(st);
    }
    return std::nullopt;
}

void upsertConversationRow(SqlConnection& c, const DbConversationsCompanion& row)
{
    if (!row.hasRequired()) {
        throw InvalidDataException(QStringLiteral("db_conversations: id is required"));
    }
    tables::insert(c, "db_conversations", row, "id");
}

// The list as last read on a connection, each row with its rowid, and the writes it saw.
struct LastConversationList {
    QList<Conversation> rows;
    QList<qint64> rowids;
    bool valid = false;
    quint64 writes = 0;
    qint64 dataVersion = -1;
};

// Past this many rows written since the last read, the whole list is read again.
constexpr qsizetype kMaxSplicedRows = 32;

// The list's order, as pinnedFirst(rows in rowid order) gives it: pinned first, then rows
// with a last message newest first, then the rest; ties in storage order.
bool listedBefore(const Conversation& a, qint64 aRowid, const Conversation& b, qint64 bRowid)
{
    const bool aPinned = a.isTop() == 1;
    const bool bPinned = b.isTop() == 1;
    if (aPinned != bPinned) {
        return aPinned;
    }
    const bool aTimed = a.lastSendTime() > 0;
    const bool bTimed = b.lastSendTime() > 0;
    if (aTimed != bTimed) {
        return aTimed;
    }
    if (aTimed && a.lastSendTime() != b.lastSendTime()) {
        return a.lastSendTime() > b.lastSendTime();
    }
    return aRowid < bRowid;
}

// The last list with the rows written since laid in again: each written row is taken out
// and, when it is still there, read and put back in its place. False when the result does
// not hold every stored row once, and the list must be read whole.
bool spliceWritten(SqlConnection& c, LastConversationList& last, const QList<qint64>& written)
{
    QList<qint64> rowids = written;
    std::sort(rowids.begin(), rowids.end());
    rowids.erase(std::unique(rowids.begin(), rowids.end()), rowids.end());
    QList<Conversation> rows = last.rows;
    QList<qint64> at = last.rowids;
    for (const qint64 rowid : std::as_const(rowids)) {
        std::optional<Conversation> was;
        const qsizetype old = at.indexOf(rowid);
        if (old >= 0) {
            was = rows.at(old);
            rows.removeAt(old);
            at.removeAt(old);
        }
        auto st = c.prepare(
            "SELECT " + tables::kConversationColumns + " FROM db_conversations WHERE rowid = ?");
        st.bind(1, rowid);
        if (!st.next()) {
            continue;
        }
        Conversation read = Conversation::fromRow(tables::readConversation(st));
        if (was && *was == read) {
            read = *was;
        }
        // An id stands once: a row it had under another rowid is gone.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).id() == read.id()) {
                return false;
            }
        }
        qsizetype place = 0;
        qsizetype count = rows.size();
        while (count > 0) {
            const qsizetype half = count / 2;
            if (listedBefore(rows.at(place + half), at.at(place + half), read, rowid)) {
                place += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        rows.insert(place, std::move(read));
        at.insert(place, rowid);
    }
    auto total = c.prepare("SELECT count(*) FROM db_conversations");
    if (!total.next() || total.integer(0) != rows.size()) {
        return false;
    }
    last.rows = std::move(rows);
    last.rowids = std::move(at);
    return true;
}

} // namespace

ConversationDao::ConversationDao(AppDatabase& db, Clock* clock)
    : m_db(db)
    , m_clock(clock)
{
}

qint64 ConversationDao::nowMs() const
{
    return m_clock ? m_clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QList<Conversation> ConversationDao::allOn(SqlConnection& c)
{
    LastConversationList& last = c.attached<LastConversationList>();
    const quint64 writes = c.writeCount(Table::Conversations);
    const qint64 dataVersion = c.dataVersion();
    // Only this connection wrote since the last read, and it knows the rows: those are read
    // again and laid into the last list, rather than the whole table (a new message for one
    // conversation would otherwise read them all).
    if (last.valid && last.dataVersion == dataVersion) {
        const std::optional<QList<qint64>> written
            = c.rowsWrittenSince(Table::Conversations, last.writes);
        if (written && written->size() <= kMaxSplicedRows && spliceWritten(c, last, *written)) {
            last.writes = writes;
            return last.rows;
        }
    }

    // A row equal to the one last read is taken from that list, so the list on screen and
    // the one that follows it after a change share the texts of every unchanged row instead
    // of holding two copies of a long list.
    QHash<QStringView, qsizetype> lastAt;
    lastAt.reserve(last.rows.size());
    for (qsizetype i = 0; i < last.rows.size(); ++i) {
        lastAt.insert(QStringView(last.rows.at(i).id()), i);
    }
    // Storage order feeds the stable list sort, so ties keep it.
    // Sized first: a long list grown step by step holds up to twice its size.
    auto count = c.prepare("SELECT count(*) FROM db_conversations");
    QList<Conversation> out;
    QHash<QString, qint64> rowidOf;
    if (count.next()) {
        out.reserve(count.integer(0));
        rowidOf.reserve(count.integer(0));
    }
    count.reset();
    auto st = c.prepare(
        "SELECT " + tables::kConversationColumns + ", rowid FROM db_conversations ORDER BY rowid");
    constexpr int kRowidColumn = 17;
    while (st.next()) {
        Conversation read = Conversation::fromRow(tables::readConversation(st));
        rowidOf.insert(read.id(), st.integer(kRowidColumn));
        const auto known = lastAt.constFind(QStringView(read.id()));
        if (known != lastAt.cend() && last.rows.at(*known) == read) {
            out << last.rows.at(*known);
        } else {
            out << std::move(read);
        }
    }
    lastAt = {};
    out = pinnedFirst(std::move(out));
    QList<qint64> rowids;
    rowids.reserve(out.size());
    for (const Conversation& conversation : std::as_const(out)) {
        rowids << rowidOf.value(conversation.id());
    }
    last.rows = out;
    last.rowids = std::move(rowids);
    last.valid = true;
    last.writes = writes;
    last.dataVersion = dataVersion;
    return out;
}

QList<Conversation> ConversationDao::unreadOn(SqlConnection& c)
{
    // A subset in storage order keeps the same relative order after the list sort.
    auto st = c.prepare("SELECT " + tables::kConversationColumns
        + " FROM db_conversations WHERE unread >= 1 ORDER BY rowid");
    QList<Conversation> out;
    while (st.next()) {
        out << Conversation::fromRow(tables::readConversation(st));
    }
    return pinnedFirst(std::move(out));
}

QCoro::Task<std::optional<Conversation>> ConversationDao::findConversation(QString id)
{
    return m_db.run([=](SqlConnection& c) -> std::optional<Conversation> {
        if (auto row = byId(c, id)) {
            return Conversation::fromRow(*row);
        }
        return std::nullopt;
    });
}

QCoro::Task<> ConversationDao::patchConversation(QString id, DbConversationsCompanion patch)
{
    patch.updatedAt = nowMs();
    // A chat closed with no draft saves "" again: that writes nothing, rather than making
    // every watch of the list read all conversations again.
    return m_db.run([=](SqlConnection& c) {
        tables::updateChanged(c, "db_conversations", patch, "id", SqlValue(id), "updated_at");
    });
}

QCoro::Task<> ConversationDao::saveDraft(QString id, QString draft)
{
    DbConversationsCompanion patch;
    patch.draft = std::move(draft);
    return patchConversation(std::move(id), std::move(patch));
}

QCoro::Task<> ConversationDao::upsertConversation(Conversation conversation)
{
    const DbConversationsCompanion row = conversation.toCompanion(nowMs());
    return m_db.run([=](SqlConnection& c) { upsertConversationRow(c, row); });
}

QCoro::Task<> ConversationDao::clearUnread(QString id)
{
    return m_db.run([=](SqlConnection& c) {
        auto st = c.prepare("UPDATE db_conversations SET unread = 0 WHERE id = ?");
        st.bind(1, id).exec();
    });
}

QCoro::Task<> ConversationDao::deleteConversation(QString id)
{
    // All or nothing: a conversation gone with its messages left would come back with them
    // on its next message.
    return m_db.run([=](SqlConnection& c) {
        c.transaction([&] {
            auto st = c.prepare("DELETE FROM db_conversations WHERE id = ?");
            st.bind(1, id).exec();
            MessageDao::deleteMessagesOn(c, id);
        });
    });
}

std::unique_ptr<Watch<QList<Conversation>>> ConversationDao::watchConversations(QObject* parent)
{
    return std::make_unique<Watch<QList<Conversation>>>(
        m_db, maskOf(Table::Conversations), &ConversationDao::allOn, parent);
}

QCoro::Task<QList<Conversation>> ConversationDao::allConversations()
{
    return m_db.run(&ConversationDao::allOn);
}

QCoro::Task<QList<Conversation>> ConversationDao::unreadConversations()
{
    return m_db.run(&ConversationDao::unreadOn);
}

QCoro::Task<> ConversationDao::syncConversations(
    QList<Conversation> list, std::optional<qint64> requestedAtMs)
{
    const qint64 now = nowMs();
    QList<DbConversationsCompanion> rows;
    QStringList ids;
    rows.reserve(list.size());
    for (const Conversation& conv : std::as_const(list)) {
        rows << conv.toSyncCompanion(now);
        ids << conv.id();
    }
    return m_db.run(
        [rows = std::move(rows), ids = std::move(ids), requestedAtMs](SqlConnection& c) {
            if (rows.isEmpty()) {
                vt::log::line(
                    QStringLiteral("[会话] 服务端返回空列表，保留本地缓存（不清空聊天列表）"));
                return;
            }
            c.transaction([&] {
                for (const auto& row : rows) {
                    upsertConversationRow(c, row);
                }
                QByteArray sql = "DELETE FROM db_conversations WHERE id NOT IN ("
                    + tables::placeholders(ids.size()) + ")";
                if (requestedAtMs) {
                    sql += " AND updated_at < ?";
                }
                auto st = c.prepareOnce(sql);
                int i = 1;
                for (const QString& id : ids) {
                    st.bind(i++, id);
                }
                if (requestedAtMs) {
                    st.bind(i, *requestedAtMs);
                }
                st.exec();
            });
        });
}

QCoro::Task<> ConversationDao::clearConversations()
{
    m_db.noteWipe();
    return m_db.run([](SqlConnection& c) {
        c.prepare("DELETE FROM db_conversations").exec();
        c.markChanged(maskOf(Table::Conversations));
    });
}

std::optional<Conversation> ConversationDao::conversationOn(SqlConnection& c, const QString& id)
{
    if (auto row = byId(c, id)) {
        return Conversation::fromRow(*row);
    }
    return std::nullopt;
}

Conversation ConversationDao::insertMissingOn(
    SqlConnection& c, const Conversation& conversation, qint64 nowMs)
{
    if (auto stored = conversationOn(c, conversation.id())) {
        return *stored;
    }
    insertOn(c, conversation, nowMs);
    return conversation;
}

void ConversationDao::insertOn(SqlConnection& c, const Conversation& conversation, qint64 nowMs)
{
    tables::insert(c, "db_conversations", conversation.toCompanion(nowMs), "id");
}

void ConversationDao::writeMessageColumnsOn(
    SqlConnection& c, const Conversation& conversation, qint64 nowMs)
{
    // One fixed statement: a burst writes it once per conversation and batch.
    auto st = c.prepare("UPDATE db_conversations SET last_content = ?, last_send_time = ?, "
                        "last_type = ?, unread = ?, is_at = ?, updated_at = ? WHERE id = ?");
    st.bindText(1, conversation.lastContent())
        .bind(2, conversation.lastSendTime())
        .bindText(3, conversation.lastType())
        .bind(4, conversation.unread())
        .bind(5, conversation.isAt())
        .bind(6, nowMs)
        .bindText(7, conversation.id())
        .exec();
}

ConversationDao::ListWriter::ListWriter(SqlConnection& c, qint64 requestedAt)
    : m_c(c)
    , m_requestedAt(requestedAt)
{
    m_values.reserve(20);
}

void ConversationDao::ListWriter::write(const DbConversationsCompanion& row)
{
    quint32 mask = 0;
    QList<const char*> columns;
    m_values.clear();
    row.forEachPresent([&](int position, const char* column, SqlValue value) {
        mask |= 1u << position;
        columns << column;
        m_values << std::move(value);
    });
    if (m_sql.isEmpty() || mask != m_sqlMask) {
        m_sql = upsertSql(columns);
        m_sqlMask = mask;
    }
    auto st = m_c.prepare(m_sql);
    int i = 1;
    for (const SqlValue& value : std::as_const(m_values)) {
        st.bind(i++, value);
    }
    st.bind(i, m_requestedAt);
    st.exec();
}

void ConversationDao::ListWriter::dropOthers(const QStringList& ids)
{
    auto gone = m_c.prepareOnce("DELETE FROM db_conversations WHERE id NOT IN ("
        + tables::placeholders(ids.size()) + ") AND updated_at < ?");
    int i = 1;
    for (const QString& id : ids) {
        gone.bind(i++, id);
    }
    gone.bind(i, m_requestedAt);
    gone.exec();
}

QByteArray ConversationDao::ListWriter::upsertSql(const QList<const char*>& columns)
{
    QByteArray names;
    QByteArray marks;
    QByteArray sets;
    QByteArray differs;
    for (const char* column : columns) {
        const QByteArray name(column);
        names += (names.isEmpty() ? "" : ", ") + name;
        marks += marks.isEmpty() ? "?" : ", ?";
        if (name == "id") {
            continue;
        }
        sets += (sets.isEmpty() ? "" : ", ") + name + " = excluded." + name;
        if (name != "updated_at") {
            differs += (differs.isEmpty() ? "" : " OR ") + name + " IS NOT excluded." + name;
        }
    }
    return "INSERT INTO db_conversations (" + names + ") VALUES (" + marks
        + ") ON CONFLICT (id) DO UPDATE SET " + sets
        + " WHERE db_conversations.updated_at < ? AND (" + differs + ")";
}

} // namespace vt
