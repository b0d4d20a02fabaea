/*
 * Stores, finds and merges chat messages in the db_messages table, and keeps the conversation
 * preview and the history gaps in step with it. The coroutine methods hand a closure to m_db,
 * which passes it a connection; the methods ending in "On" work on a connection the caller holds,
 * so they can join the caller's transaction. Batches go through upsertOn, which matches each
 * message against an index of its conversation and then inserts or merges. That index is kept with
 * the connection between batches, and after a batch keepCommitted must follow the commit, or the
 * next batch scans again.
 */
#include "data/db/message_dao.h"

#include "data/db/history_gap_dao.h"

#include "core/util/log.h"
#include "data/db/db_tables.h"
#include "data/model/message_log.h"

#include <QSet>

#include <functional>
#include <limits>

namespace vt {

namespace {

// Reach of claimOn to either side of the incoming send time: with a copy sent at 1000000, a
// candidate from 880000 to 1120000 counts.
constexpr qint64 kClaimWindowMs = 120000;
// Counts distinct senders, not rows: unreadSenders stops reading once it has this many.
constexpr int kMaxUnreadSenders = 20;

// After a message is recalled or deleted, the conversation row previews the newest message
// that still shows its content (or nothing when none is left). Only when the changed message
// was the one previewed: a row whose preview came newer from the server keeps it.
void followNewestOn(SqlConnection& c, qint64 localId, const std::function<void()>& change)
{
    // Conversation and time are read before the change runs, because a delete leaves no row to
    // read them from.
    auto changed
        = c.prepare("SELECT conversation_id, send_time FROM db_messages WHERE local_id = ?");
    changed.bind(1, localId);
    // Without such a row there is no conversation to refresh, but the change still runs.
    if (!changed.next()) {
        change();
        return;
    }
    const QString conversationId = changed.text(0);
    const qint64 sendTime = changed.integer(1);
    // Ends the read before change() writes to the same table.
    changed.reset();
    change();

    auto row = c.prepare("SELECT last_send_time FROM db_conversations WHERE id = ?");
    row.bind(1, conversationId);
    // With the preview at time 500, a change to a message sent at 400 stops here, while one sent
    // at 500 goes on to look for a new preview. Equal times go on because the changed message may
    // be the previewed one.
    if (!row.next() || row.integer(0) > sendTime) {
        return;
    }
    row.reset();
    // Recalled rows are passed over through is_undo. The order is the one windowOn uses, so the
    // preview agrees with the last message of the window when two share a send time.
    auto newest = c.prepare("SELECT content, type, send_time FROM db_messages "
                            "WHERE conversation_id = ? AND is_undo = 0 "
                            "ORDER BY send_time DESC, local_id DESC LIMIT 1");
    newest.bind(1, conversationId);
    if (newest.next()) {
        // Copied out before the reset, since the column values belong to the current row of the
        // statement.
        const QString content = newest.text(0);
        const QString type = newest.text(1);
        const qint64 time = newest.integer(2);
        newest.reset();
        auto st = c.prepare("UPDATE db_conversations SET last_content = ?, last_type = ?, "
                            "last_send_time = ? WHERE id = ?");
        st.bind(1, content).bind(2, type).bind(3, time).bind(4, conversationId).exec();
        return;
    }
    newest.reset();
    // last_send_time is left alone here, so a conversation with nothing to preview keeps its time.
    auto st = c.prepare(
        "UPDATE db_conversations SET last_content = '', last_type = 'text' WHERE id = ?");
    st.bind(1, conversationId).exec();
}
// Upper bound on the rows messagesMentioning returns.
constexpr int kMaxMentions = 50;
// Windows up to this size are read on the caller's thread when the worker is idle.
constexpr int kSmallWindow = 200;

// Built once, on first use. The columns come from tables::kMessageColumns so that a result row can
// be handed to the readers in tables; add conditions after it, not columns.
const QByteArray& selectMessages()
{
    static const QByteArray sql = "SELECT " + tables::kMessageColumns + " FROM db_messages ";
    return sql;
}

// The condition is pasted into the SQL as it stands, so it has to be fixed text with ? marks and
// the values bound afterwards.
QByteArray selectWhere(const char* where)
{
    return selectMessages() + "WHERE " + where;
}

// Steps the statement once and ignores further rows, so a query that can match several should say
// by ORDER BY or LIMIT which one it wants.
std::optional<DbMessage> readOne(SqlStatement& st)
{
    if (st.next()) {
        return tables::readMessage(st);
    }
    return std::nullopt;
}

std::optional<DbMessage> byLocalId(SqlConnection& c, qint64 localId)
{
    static const QByteArray sql = selectMessages() + "WHERE local_id = ?";
    auto st = c.prepare(sql);
    st.bind(1, localId);
    return readOne(st);
}

// Several rows of a conversation can hold the same server id, and without an ORDER BY it is not
// fixed which of them comes back.
std::optional<DbMessage> byServerId(SqlConnection& c, const QString& conv, qint64 serverId)
{
    static const QByteArray sql
        = selectMessages() + "WHERE conversation_id = ? AND server_id = ? LIMIT 1";
    auto st = c.prepare(sql);
    st.bind(1, conv).bind(2, serverId);
    return readOne(st);
}

std::optional<DbMessage> byMsgId(SqlConnection& c, const QString& conv, const QString& msgId)
{
    static const QByteArray sql
        = selectMessages() + "WHERE conversation_id = ? AND msg_id = ? LIMIT 1";
    auto st = c.prepare(sql);
    st.bind(1, conv).bind(2, msgId);
    return readOne(st);
}

std::optional<DbMessage> byClientId(SqlConnection& c, const QString& conv, const QString& clientId)
{
    static const QByteArray sql
        = selectMessages() + "WHERE conversation_id = ? AND client_id = ? LIMIT 1";
    auto st = c.prepare(sql);
    st.bind(1, conv).bind(2, clientId);
    return readOne(st);
}

// The first usable key decides alone. Given server id 7 and msg_id "a", a row that holds "a" but
// no server id is not found, because a miss by server id does not fall through to msg_id.
// upsertOn, by contrast, goes on to the next key.
std::optional<DbMessage> findOn(SqlConnection& c, const QString& conv,
    std::optional<qint64> serverId, const std::optional<QString>& msgId,
    const std::optional<QString>& clientId)
{
    if (serverId) {
        return byServerId(c, conv, *serverId);
    }
    if (msgId && !msgId->isEmpty()) {
        return byMsgId(c, conv, *msgId);
    }
    if (clientId && !clientId->isEmpty()) {
        return byClientId(c, conv, *clientId);
    }
    return std::nullopt;
}

// Must agree with the SQL condition in scanConversation, claimOn and keysOn. An empty msg_id
// counts as none here because insertMessageRow stores it as NULL.
bool isClaimable(const Message& m)
{
    return m.status() == u"going" || (!m.serverId() && (!m.msgId() || m.msgId()->isEmpty()));
}

// What one batch knows about the conversations it writes: which row holds each server id, and
// whether any row could still be claimed. Kept exact as the batch writes, so per-message
// lookups by server id need no scan of the conversation.
struct ConversationIndex {
    QHash<qint64, qint64> byServerId; // server id -> a local id holding it
    // byServerId remembers one holder for an id. When that holder takes another server id, a
    // second row may still have the old one, and only a query can tell.
    QSet<qint64> unsure; // server ids whose holder must be read from SQL
    // upsertOn raises this on inserts and does not lower it when a claimed row is merged, so it
    // can run above the real number. Too high costs a claimOn query that finds nothing; too low
    // would skip a claim and store a second row.
    qint64 claimable = 0; // rows that are "going" or hold neither server id
};

// Reads the whole conversation once, so that the lookups by server id in the batch can be answered
// from memory.
ConversationIndex scanConversation(SqlConnection& c, const QString& conv)
{
    ConversationIndex index;
    auto st = c.prepare("SELECT local_id, server_id, "
                        "(status = 'going' OR (server_id IS NULL AND msg_id IS NULL)) "
                        "FROM db_messages WHERE conversation_id = ?");
    st.bind(1, conv);
    while (st.next()) {
        if (!st.isNull(1)) {
            // If two rows hold the same server id, the one read last stays in the index.
            index.byServerId.insert(st.integer(1), st.integer(0));
        }
        // The SQL condition yields 1 or 0, so adding it up counts the rows.
        index.claimable += st.integer(2);
    }
    return index;
}

// The newest row that an incoming copy answers, when it lies within the claim window. Only
// the newest candidate counts, so one at or after (sendTime - window) is all we need to read.
std::optional<DbMessage> claimOn(SqlConnection& c, const Message& in)
{
    // A claim rests on sender, type and content being equal; without a sender there is too little
    // to go by.
    if (in.fromUserId().isEmpty()) {
        return std::nullopt;
    }
    const qint64 t = in.sendTime();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // Both ends are clamped, since adding or subtracting the window near the limits of qint64
    // would overflow, which is undefined for signed integers.
    const qint64 from = t < kMin + kClaimWindowMs ? kMin : t - kClaimWindowMs;
    const qint64 to = t > kMax - kClaimWindowMs ? kMax : t + kClaimWindowMs;
    // The query has a lower bound only; the upper one is checked on the result. For a copy sent at
    // 1000000 with candidates at 1000000 and 1200000, the newest is read, lies past 1120000, and
    // nothing is claimed. Putting the upper bound into the SQL would pick the older row instead.
    static const QByteArray sql = selectMessages()
        + "WHERE conversation_id = ? AND from_user_id = ? AND type = ? AND content = ? "
          "AND (status = 'going' OR (server_id IS NULL AND msg_id IS NULL)) "
          "AND send_time >= ? ORDER BY send_time DESC, local_id DESC LIMIT 1";
    auto st = c.prepare(sql);
    st.bind(1, in.conversationId())
        .bind(2, in.fromUserId())
        .bind(3, in.type())
        .bind(4, in.content())
        .bind(5, from);
    auto row = readOne(st);
    if (row && row->sendTime <= to) {
        return row;
    }
    return std::nullopt;
}

// One fixed INSERT of every column, bound straight from the message: no row object between,
// and the JSON columns go in as the UTF-8 bytes they were written in. `extraJson`, when given,
// is the message's extra column already written (m.extraJson()).
void insertMessageRow(
    SqlConnection& c, const Message& m, bool withLocalId, const QByteArray* extraJson = nullptr)
{
    // The order of these names, the number of marks and the order of the bind calls below belong
    // together: a new column has to be added at the same place in all three.
    static const QByteArray columns = "server_id, msg_id, client_id, status, conversation_id, "
                                      "from_user_id, from_user_name, from_user_avatar, "
                                      "to_contact_id, to_user, type, content, send_time, "
                                      "at_users, ext, is_group, is_read, is_undo, is_mobile, extra";
    static const QByteArray marks = "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
    static const QByteArray withoutId
        = "INSERT INTO db_messages (" + columns + ") VALUES (" + marks + ")";
    static const QByteArray withId
        = "INSERT INTO db_messages (local_id, " + columns + ") VALUES (?, " + marks + ")";
    // When the id is not kept, SQLite assigns local_id and the caller can read it with
    // lastInsertId.
    const bool keepId = withLocalId && m.localId().has_value();
    auto st = c.prepare(keepId ? withId : withoutId);
    // Adds up the lengths of the values passed to bindText below, so a text column added there
    // should be counted here too.
    st.reserveText(m.msgId().value_or(QString()).size() + m.clientId().value_or(QString()).size()
        + m.status().size() + m.conversationId().size() + m.fromUserId().size()
        + m.fromUserName().size() + m.fromUserAvatar().size() + m.toContactId().size()
        + m.toUser().size() + m.type().size() + m.content().size());
    // Numbers the parameters as they are bound: server_id is parameter 1, or 2 when local_id comes
    // first.
    int i = 1;
    if (keepId) {
        st.bind(i++, *m.localId());
    }
    if (const auto serverId = m.serverId()) {
        st.bind(i++, *serverId);
    } else {
        st.bindNull(i++);
    }
    // An empty id is stored as NULL so the unique index never sees empty text.
    if (const auto& msgId = m.msgId(); msgId && !msgId->isEmpty()) {
        st.bindText(i++, *msgId);
    } else {
        st.bindNull(i++);
    }
    // Unlike msg_id, an empty client id is stored as given; findOn and upsertOn do not search by
    // an empty one.
    if (const auto& clientId = m.clientId()) {
        st.bindText(i++, *clientId);
    } else {
        st.bindNull(i++);
    }
    st.bindText(i++, m.status());
    st.bindText(i++, m.conversationId());
    st.bindText(i++, m.fromUserId());
    st.bindText(i++, m.fromUserName());
    st.bindText(i++, m.fromUserAvatar());
    st.bindText(i++, m.toContactId());
    st.bindText(i++, m.toUser());
    st.bindText(i++, m.type());
    st.bindText(i++, m.content());
    st.bind(i++, m.sendTime());
    st.bindUtf8(i++, m.atJson());
    st.bindUtf8(i++, m.extJson());
    st.bind(i++, m.isGroup());
    st.bind(i++, m.isRead());
    st.bind(i++, m.isUndo());
    st.bind(i++, m.isMobile());
    st.bindUtf8(i++, extraJson ? *extraJson : m.extraJson());
    st.exec();
}

// Takes the values by copy and clears local_id in them, so the row keeps the id it is found by,
// whatever id the merged message carries.
void updateRow(SqlConnection& c, qint64 localId, DbMessagesCompanion row)
{
    row.localId.reset();
    tables::update(c, "db_messages", row, "local_id", SqlValue(localId));
}

// The conversation indexes of earlier batches, kept with the connection. They stay exact only
// while nothing else writes db_messages: any other write on this connection (counted by the
// update hook, the same one that drives change notices) or a commit by another connection
// (data_version) drops them, and the next batch scans again.
struct BatchIndexCache {
    static constexpr qsizetype kMaxServerIds = 250000; // about 10 MB at most
    QHash<QString, ConversationIndex> conversations;
    // False while upsertOn is writing. If the batch throws, it stays false, and an upsertOn that
    // finds it false drops indexes that may describe rows rolled back.
    bool valid = false;
    // Write count of db_messages taken after the last commit, so that batch's own writes are
    // already in it and a different number means somebody else wrote.
    quint64 writes = 0;
    // Taken at the start of the batch. SQLite does not change data_version for commits of the same
    // connection, so the batch's own commit does not make it stale.
    qint64 dataVersion = -1;
};

// Merges a batch into the table and returns how many rows were added, not counting updates. Run it
// inside a transaction and call keepCommitted once that has committed; the indexes change along
// with the rows and cannot be rolled back themselves.
int upsertOn(SqlConnection& c, const QList<Message>& messages, BatchIndexCache& cache)
{
    const qint64 dataVersion = c.dataVersion();
    if (!cache.valid || cache.writes != c.writeCount(Table::Messages)
        || cache.dataVersion != dataVersion) {
        cache.conversations.clear();
    }
    cache.valid = false; // until this batch commits
    cache.dataVersion = dataVersion;

    QHash<QString, ConversationIndex>& indexes = cache.conversations;
    // Every conversation of the batch is indexed before the first write. The loop below then adds
    // nothing to this hash, so the reference it holds into it stays valid.
    for (const Message& m : messages) {
        if (!indexes.contains(m.conversationId())) {
            indexes.insert(m.conversationId(), scanConversation(c, m.conversationId()));
        }
    }

    int inserted = 0;
    for (const Message& m : messages) {
        ConversationIndex& index = indexes[m.conversationId()];
        const QString& conv = m.conversationId();

        // Stored copy: by server id, then msg_id, then client id, each within the conversation.
        std::optional<DbMessage> found;
        if (const auto sid = m.serverId()) {
            // The doubtful ids are asked first, because byServerId may name a holder for them or
            // none. An id in neither collection has no row in this conversation, so no query is
            // made.
            if (index.unsure.contains(*sid)) {
                found = byServerId(c, conv, *sid);
            } else if (const auto it = index.byServerId.constFind(*sid);
                       it != index.byServerId.constEnd()) {
                found = byLocalId(c, *it);
            }
        }
        // Has to run directly after the insert, because lastInsertId tells of the latest one. An
        // id that already has a holder in the index keeps it.
        const auto recordInsert = [&] {
            ++inserted;
            const qint64 localId = c.lastInsertId();
            if (const auto sid = m.serverId(); sid && !index.byServerId.contains(*sid)) {
                index.byServerId.insert(*sid, localId);
            }
            if (isClaimable(m)) {
                ++index.claimable;
            }
        };
        const bool hasMsgId = m.msgId() && !m.msgId()->isEmpty();
        const bool hasClientId = m.clientId() && !m.clientId()->isEmpty();
        // The shortcut needs claimable to be 0 and no client id, since either could lead to an
        // existing row that the insert would duplicate without breaking a unique index.
        if (!found && hasMsgId && !hasClientId && index.claimable == 0) {
            // Only the msg_id could still match, and its unique index answers that during the
            // insert: a new message (the usual case) needs no lookup first.
            try {
                insertMessageRow(c, m, true);
                recordInsert();
                continue;
            } catch (const DbException& e) {
                // Errors other than a unique violation end the whole batch.
                if (!e.isUniqueViolation() || e.code() == 0) {
                    throw;
                }
            }
            // A row found in this conversation is merged further down like any other match. If
            // none is found, the message is dropped and the batch goes on.
            found = byMsgId(c, conv, *m.msgId());
            if (!found) {
                vt::log::warn(u"[消息]", u"msg_id 已属于其他消息，跳过：", m.toString());
                continue;
            }
        }
        if (!found && hasMsgId) {
            found = byMsgId(c, conv, *m.msgId());
        }
        if (!found && hasClientId) {
            found = byClientId(c, conv, *m.clientId());
        }
        // Comes last because equal sender, type and content is weaker evidence than an id. The
        // count spares the query when no row could be claimed.
        if (!found && index.claimable > 0) {
            found = claimOn(c, m);
        }

        try {
            if (!found) {
                insertMessageRow(c, m, true);
                recordInsert();
            } else {
                // The incoming message is laid over the stored one, and the result goes back to
                // the same row, so local_id survives the merge.
                const Message stored = Message::fromRow(*found);
                const Message merged = stored.overlayWith(m);
                updateRow(c, found->localId, merged.toCompanion());
                // Keeps the index in line with the new server id. If row 5 goes from server id 10
                // to 11, then 10 leaves the index and becomes unsure, as another row may hold it,
                // and 11 points to 5 unless it already has a holder.
                if (merged.serverId() != stored.serverId()) {
                    if (const auto old = stored.serverId();
                        old && index.byServerId.value(*old, -1) == found->localId) {
                        index.byServerId.remove(*old);
                        index.unsure.insert(*old);
                    }
                    if (const auto now = merged.serverId();
                        now && !index.byServerId.contains(*now)) {
                        index.byServerId.insert(*now, found->localId);
                    }
                }
            }
        } catch (const DbException& e) {
            if (!e.isUniqueViolation() || e.code() == 0) {
                throw;
            }
            // Its msg_id already belongs to another row (another conversation): skip only
            // this message. SQLite has undone just the failed statement.
            vt::log::warn(u"[消息]", u"msg_id 已属于其他消息，跳过：", messageLogLabel(m));
        }
    }
    return inserted;
}

// After a committed batch: the indexes now describe the file, as long as nobody else writes.
void keepCommitted(SqlConnection& c, BatchIndexCache& cache, const QList<Message>& messages)
{
    // Read after the commit so that it includes the writes of this batch; an earlier reading would
    // make the next batch throw the indexes away.
    cache.writes = c.writeCount(Table::Messages);
    cache.valid = true;
    qsizetype held = 0;
    for (const ConversationIndex& index : std::as_const(cache.conversations)) {
        held += index.byServerId.size() + index.unsure.size();
    }
    // Both collections count against the limit, as both grow with the number of server ids.
    if (held <= BatchIndexCache::kMaxServerIds) {
        return;
    }
    // Keep memory bounded: start over with only this batch's conversations.
    QHash<QString, ConversationIndex> kept;
    // A conversation occurs once per message in the list, so the contains check avoids copying its
    // index again.
    for (const Message& m : messages) {
        if (const auto it = cache.conversations.constFind(m.conversationId());
            it != cache.conversations.constEnd() && !kept.contains(it.key())) {
            kept.insert(it.key(), *it);
        }
    }
    cache.conversations = std::move(kept);
    held = 0;
    for (const ConversationIndex& index : std::as_const(cache.conversations)) {
        held += index.byServerId.size() + index.unsure.size();
    }
    if (held > BatchIndexCache::kMaxServerIds) {
        // The cache stays valid but empty, so the next batch scans the conversations it needs.
        cache.conversations.clear(); // one huge conversation: scan it each time
    }
}

// A page asked below a message holds only older ones: that message itself, or anything sent
// after it, shows the server answered another question (a replayed page, the newest page for
// an id it does not know), which proves nothing of the stretch below that message. Judged by
// the stored message, else by the time recorded with its gap; unknown, nothing is refused.
bool liesBelowAsked(SqlConnection& c, const HistoryPageSpan& span)
{
    // The page was not asked for below a message, so there is nothing to hold it against.
    if (span.askedBelow.isEmpty()) {
        return true;
    }
    std::optional<qint64> askedTime;
    std::optional<qint64> askedServerId;
    if (const auto asked = byMsgId(c, span.conversationId, span.askedBelow)) {
        askedTime = asked->sendTime;
        askedServerId = asked->serverId;
    } else {
        askedTime = HistoryGapDao::sendTimeOn(c, span.conversationId, span.askedBelow);
    }
    if (!askedTime) {
        return true;
    }
    // Finding the asked message in the page itself, by msg_id here or by server id below, refuses
    // the page whatever its times are.
    if (span.aboveOldest.contains(span.askedBelow) || span.oldestMsgId == span.askedBelow) {
        return false;
    }
    if (askedServerId && span.serverIds.contains(*askedServerId)) {
        return false;
    }
    // Equal times pass, since two messages can share one: asked below a message sent at 1000, a
    // page whose newest is 1000 is accepted and one with 1001 is refused.
    return span.newestSendTime <= *askedTime;
}

// Reads from the statement's current position to its end. The expected count only reserves room
// and does not limit the result.
QList<Message> readMessages(SqlStatement& st, qsizetype expected = 0)
{
    QList<Message> out;
    out.reserve(expected);
    tables::MessageRowReader reader;
    while (st.next()) {
        out.append(Message::fromRow(reader.read(st)));
    }
    return out;
}

} // namespace

QCoro::Task<int> MessageDao::upsertMessages(QList<Message> messages)
{
    return m_db.run([messages = std::move(messages)](SqlConnection& c) {
        if (messages.isEmpty()) {
            return 0; // no transaction for nothing
        }
        auto& cache = c.attached<BatchIndexCache>();
        const int inserted = c.transaction([&] { return upsertOn(c, messages, cache); });
        // Reached only when the transaction returned. If it throws, this is skipped and the cache
        // stays marked invalid.
        keepCommitted(c, cache, messages);
        return inserted;
    });
}

// Stores one page of history together with what it says about gaps, in one transaction, so
// messages and gap records cannot disagree. A page that fails liesBelowAsked is reported as
// refused, and neither its messages nor its gap record is written.
QCoro::Task<MessageDao::StoredPage> MessageDao::storePage(
    QList<Message> messages, HistoryPageSpan span, std::optional<qint64> belowServerId)
{
    return m_db.run(
        [messages = std::move(messages), span = std::move(span), belowServerId](SqlConnection& c) {
            auto& cache = c.attached<BatchIndexCache>();
            const StoredPage stored = c.transaction([&] {
                StoredPage out;
                if (!liesBelowAsked(c, span)) {
                    out.refused = true;
                    return out;
                }
                // Whether the page joins up with stored history has to be asked before the page is
                // written, because afterwards the lookup could find a row the page itself has just
                // brought.
                bool reached = false;
                if (span.below) {
                    const QString& conv = span.conversationId;
                    reached = (belowServerId && byServerId(c, conv, *belowServerId))
                        || byMsgId(c, conv, span.below->beforeMsgId).has_value();
                }
                if (!messages.isEmpty()) {
                    out.inserted = upsertOn(c, messages, cache);
                }
                // Without a span.below there is no gap to note. With one, the gap stays open
                // unless the message it names, by server id or msg_id, was already stored.
                out.gapBelow = span.below.has_value() && !reached;
                HistoryGapDao::notePageOn(c, span, out.gapBelow);
                return out;
            });
            if (!messages.isEmpty()) {
                keepCommitted(c, cache, messages);
            }
            return stored;
        });
}

QCoro::Task<std::optional<Message>> MessageDao::findMessage(QString conversationId,
    std::optional<qint64> serverId, std::optional<QString> msgId, std::optional<QString> clientId)
{
    return m_db.run([=](SqlConnection& c) -> std::optional<Message> {
        if (auto row = findOn(c, conversationId, serverId, msgId, clientId)) {
            return Message::fromRow(*row);
        }
        return std::nullopt;
    });
}

// Only looks the row up and does not mark it, so a second call with the same copy can return the
// same row.
QCoro::Task<std::optional<Message>> MessageDao::claimOutgoing(Message incoming)
{
    return m_db.run([incoming = std::move(incoming)](SqlConnection& c) -> std::optional<Message> {
        if (auto row = claimOn(c, incoming)) {
            return Message::fromRow(*row);
        }
        return std::nullopt;
    });
}

// Ignores a local id in the message and returns the one SQLite assigned. It is read in the same
// closure as the insert, before other work on the connection can add a row.
QCoro::Task<qint64> MessageDao::insertOptimistic(Message message)
{
    return m_db.run([message = std::move(message)](SqlConnection& c) {
        insertMessageRow(c, message, false);
        return c.lastInsertId();
    });
}

// Sets the status whatever it was before; an unknown local id changes nothing. Use claimFailed
// where two callers may compete for the row.
QCoro::Task<> MessageDao::setStatus(qint64 localId, QString status)
{
    return m_db.run([=](SqlConnection& c) {
        auto st = c.prepare("UPDATE db_messages SET status = ? WHERE local_id = ?");
        st.bind(1, status).bind(2, localId).exec();
    });
}

// Test and change are one statement, so only one of two callers wins: the first turns 'failed'
// into 'going' and gets true, the second no longer finds 'failed' and gets false. A row that
// already has a server id or msg_id is not taken.
QCoro::Task<bool> MessageDao::claimFailed(qint64 localId)
{
    return m_db.run([=](SqlConnection& c) {
        auto st = c.prepare("UPDATE db_messages SET status = 'going' WHERE local_id = ? "
                            "AND status = 'failed' AND server_id IS NULL "
                            "AND (msg_id IS NULL OR msg_id = '')");
        st.bind(1, localId).exec();
        return c.changes() > 0;
    });
}

// Writes the patch to the row only. The conversation preview is not refreshed as it is in
// markRecalled, so a patch to the content does not show there.
QCoro::Task<> MessageDao::patchMessage(qint64 localId, DbMessagesCompanion patch)
{
    return m_db.run([=](SqlConnection& c) {
        tables::update(c, "db_messages", patch, "local_id", SqlValue(localId));
    });
}

QCoro::Task<> MessageDao::deleteMessage(qint64 localId)
{
    return m_db.run([=](SqlConnection& c) {
        // Gap record, message and preview change together or not at all.
        c.transaction([&] {
            followNewestOn(c, localId, [&c, localId] {
                // Must come before the DELETE: it is given only the local id, which leads to
                // nothing once the row is gone.
                HistoryGapDao::moveOffOn(c, localId);
                auto st = c.prepare("DELETE FROM db_messages WHERE local_id = ?");
                st.bind(1, localId).exec();
            });
        });
    });
}

// The row stays, with its content replaced. Setting isUndo is what makes followNewestOn pass over
// it when it looks for the next preview.
QCoro::Task<> MessageDao::markRecalled(qint64 localId, QString content)
{
    return m_db.run([=](SqlConnection& c) {
        followNewestOn(c, localId, [&c, localId, &content] {
            DbMessagesCompanion patch;
            patch.isUndo = 1;
            patch.content = content;
            tables::update(c, "db_messages", patch, "local_id", SqlValue(localId));
        });
    });
}

// Removes the messages and the gap records of a conversation but leaves its row in
// db_conversations. It opens no transaction, so a caller who needs both deletes to hold together
// supplies one, as deleteMessages does.
void MessageDao::deleteMessagesOn(SqlConnection& c, const QString& conversationId)
{
    auto st = c.prepare("DELETE FROM db_messages WHERE conversation_id = ?");
    st.bind(1, conversationId).exec();
    HistoryGapDao::deleteOn(c, conversationId);
}

QCoro::Task<> MessageDao::deleteMessages(QString conversationId)
{
    return m_db.run(
        [=](SqlConnection& c) { c.transaction([&] { deleteMessagesOn(c, conversationId); }); });
}

QCoro::Task<> MessageDao::clearMessages()
{
    // Runs at once on the caller's thread, before the closure with the deletes is handed over.
    m_db.noteWipe();
    return m_db.run([](SqlConnection& c) {
        c.prepare("DELETE FROM db_messages").exec();
        HistoryGapDao::clearOn(c);
        // A DELETE without WHERE bypasses the update hook.
        c.markChanged(maskOf(Table::Messages));
    });
}

// Keeps the message's local id if it has one. There is no matching against stored rows, so a
// msg_id already in the table makes this throw.
void MessageDao::insertOn(SqlConnection& c, const Message& message)
{
    insertMessageRow(c, message, true);
}

// Same insert with the extra column already written; the bytes must belong to this message, as
// they are stored without a check.
void MessageDao::insertOn(SqlConnection& c, const Message& message, const QByteArray& extraJson)
{
    insertMessageRow(c, message, true, &extraJson);
}

// Picks the newest rows first and then turns them round, so the result runs from oldest to newest:
// of the times 1 to 5 with limit 3, the query yields 5, 4, 3 and the caller gets 3, 4, 5.
QList<Message> MessageDao::windowOn(SqlConnection& c, const QString& conversationId, int limit)
{
    // SQLite takes a negative LIMIT as no limit, so without this check -1 would read the whole
    // conversation.
    if (limit <= 0) {
        return {};
    }
    static const QByteArray sql = selectMessages()
        + "WHERE conversation_id = ? ORDER BY send_time DESC, local_id DESC LIMIT ?";
    auto st = c.prepare(sql);
    st.bind(1, conversationId).bind(2, qint64(limit));
    QList<Message> out = readMessages(st, qMin(limit, 256)); // a large limit is a bound, not a size
    std::reverse(out.begin(), out.end());
    return out;
}

QCoro::Task<QList<Message>> MessageDao::messagesFor(QString conversationId, int limit)
{
    auto query = [=](SqlConnection& c) { return windowOn(c, conversationId, limit); };
    if (limit <= kSmallWindow) {
        return m_db.read(std::move(query)); // one index range: cheap enough for this thread
    }
    return m_db.run(std::move(query));
}

// The mask names the whole messages table, so it does not tell a change in this conversation from
// one in another.
std::unique_ptr<Watch<QList<Message>>> MessageDao::watchConversation(
    const QString& conversationId, int limit, QObject* parent)
{
    return std::make_unique<Watch<QList<Message>>>(
        m_db, maskOf(Table::Messages),
        [conversationId, limit](SqlConnection& c) { return windowOn(c, conversationId, limit); },
        parent);
}

QCoro::Task<> MessageDao::markConversationRead(QString conversationId)
{
    return m_db.run([=](SqlConnection& c) {
        // Rows already read are left alone: same result, no needless write or notice.
        auto st = c.prepare(
            "UPDATE db_messages SET is_read = 1 WHERE conversation_id = ? AND is_read <> 1");
        st.bind(1, conversationId).exec();
    });
}

// A server id, when given, decides alone and msgId is ignored; without either key the answer is
// false.
QCoro::Task<bool> MessageDao::hasMessage(
    QString conversationId, QString msgId, std::optional<qint64> serverId)
{
    return m_db.run([=](SqlConnection& c) {
        if (!serverId && msgId.isEmpty()) {
            return false;
        }
        if (serverId) {
            auto st = c.prepare(
                "SELECT 1 FROM db_messages WHERE conversation_id = ? AND server_id = ? LIMIT 1");
            st.bind(1, conversationId).bind(2, *serverId);
            return st.next();
        }
        auto st = c.prepare(
            "SELECT 1 FROM db_messages WHERE conversation_id = ? AND msg_id = ? LIMIT 1");
        st.bind(1, conversationId).bind(2, msgId);
        return st.next();
    });
}

// Lists who sent the unread messages, newest first and each sender once, leaving out the user's
// own id and empty ids. Unread rows from A, B, A and the user give A, B.
QCoro::Task<QStringList> MessageDao::unreadSenders(QString conversationId, QString myUserId)
{
    return m_db.run([=](SqlConnection& c) {
        auto st = c.prepare("SELECT from_user_id FROM db_messages "
                            "WHERE conversation_id = ? AND is_read = 0 "
                            "ORDER BY send_time DESC, local_id DESC");
        st.bind(1, conversationId);
        QStringList senders;
        // The cap is checked here and not by a LIMIT in the SQL, because repeated senders would
        // use up a row limit. It is tested before next(), so no further row is read once the list
        // is full.
        while (senders.size() < kMaxUnreadSenders && st.next()) {
            const QString id = st.text(0);
            if (!id.isEmpty() && id != myUserId && !senders.contains(id)) {
                senders << id;
            }
        }
        return senders;
    });
}

// Returns the newest mentions first, the reverse of what windowOn returns.
QCoro::Task<QList<Message>> MessageDao::messagesMentioning(QString conversationId, QString userId)
{
    return m_db.run([=](SqlConnection& c) {
        if (userId.isEmpty()) {
            return QList<Message> {};
        }
        // Exact ids only: each element of the JSON array is compared as text, so no id can
        // match as a part of another and no wildcard in an id means anything.
        auto st = c.prepare(selectMessages()
            + "WHERE conversation_id = ? AND EXISTS (SELECT 1 FROM json_each("
              "CASE WHEN json_valid(at_users) THEN "
              "CASE WHEN json_type(at_users) = 'array' THEN at_users END END) "
              "WHERE CAST(value AS TEXT) = ?) "
              "ORDER BY send_time DESC, local_id DESC LIMIT ?");
        // The CASE without ELSE gives NULL when at_users is not valid JSON or not an array, and
        // json_each over NULL has no rows. Such a message simply does not match, where broken JSON
        // would otherwise fail the whole query.
        st.bind(1, conversationId).bind(2, userId).bind(3, qint64(kMaxMentions));
        return readMessages(st);
    });
}

// Gathers in one pass what is needed to judge incoming messages without a query for each. A sender
// missing from claimSenders has no row in this conversation that claimOn could return.
MessageDao::ConversationKeys MessageDao::keysOn(SqlConnection& c, const QString& conversationId)
{
    ConversationKeys keys;
    auto st = c.prepare("SELECT server_id, from_user_id, "
                        "(status = 'going' OR (server_id IS NULL AND msg_id IS NULL)) "
                        "FROM db_messages WHERE conversation_id = ?");
    st.bind(1, conversationId);
    while (st.next()) {
        if (!st.isNull(0)) {
            keys.serverIds.insert(st.integer(0));
        }
        if (st.integer(2) != 0) {
            keys.claimSenders.insert(st.text(1));
        }
    }
    return keys;
}

bool MessageDao::hasRowsOn(SqlConnection& c, const QString& conversationId)
{
    auto st = c.prepare("SELECT 1 FROM db_messages WHERE conversation_id = ? LIMIT 1");
    st.bind(1, conversationId);
    return st.next();
}

bool MessageDao::hasMsgIdOn(SqlConnection& c, const QString& conversationId, const QString& msgId)
{
    auto st
        = c.prepare("SELECT 1 FROM db_messages WHERE conversation_id = ? AND msg_id = ? LIMIT 1");
    st.bind(1, conversationId).bind(2, msgId);
    return st.next();
}

bool MessageDao::hasClientIdOn(
    SqlConnection& c, const QString& conversationId, const QString& clientId)
{
    auto st = c.prepare(
        "SELECT 1 FROM db_messages WHERE conversation_id = ? AND client_id = ? LIMIT 1");
    st.bind(1, conversationId).bind(2, clientId);
    return st.next();
}

// Folds the server's copy, and other rows that hold the same message, into the outgoing row and
// returns it as stored, or nothing if that row is gone. It makes several writes and opens no
// transaction, so the caller decides whether they hold together.
std::optional<Message> MessageDao::settleOutgoingOn(
    SqlConnection& c, qint64 localId, const Message& serverCopy)
{
    auto own = c.prepare(selectWhere("local_id = ?"));
    own.bind(1, localId);
    if (!own.next()) {
        return std::nullopt;
    }
    const DbMessage row = tables::readMessage(own);
    // The same statement is bound again at the end to read the row back, so it is reset here.
    own.reset();
    // Taken from the stored row, not from serverCopy, so the search for copies stays in the
    // conversation the message was sent in.
    const QString& conversation = row.conversationId;

    // Earlier copies of the same message, oldest row first.
    QList<DbMessage> echoes;
    // Skips the outgoing row and rows already collected, since each entry is later merged and
    // deleted.
    const auto collect = [&](SqlStatement& st) {
        while (st.next()) {
            DbMessage other = tables::readMessage(st);
            const bool seen = std::any_of(echoes.cbegin(), echoes.cend(),
                [&](const DbMessage& e) { return e.localId == other.localId; });
            if (other.localId != localId && !seen) {
                echoes << std::move(other);
            }
        }
    };
    if (const auto sid = serverCopy.serverId()) {
        auto st = c.prepare(selectWhere(
            "conversation_id = ? AND server_id = ? AND local_id <> ? ORDER BY local_id"));
        st.bind(1, conversation).bind(2, *sid).bind(3, localId);
        collect(st);
    }
    bool msgIdTaken = false;
    if (const auto& mid = serverCopy.msgId(); mid && !mid->isEmpty()) {
        // msg_id is unique over the whole table.
        auto st = c.prepare(selectWhere("msg_id = ? AND local_id <> ?"));
        st.bind(1, *mid).bind(2, localId);
        if (st.next()) {
            DbMessage other = tables::readMessage(st);
            if (other.conversationId == conversation) {
                // The row may have been collected by its server id just before.
                if (std::none_of(echoes.cbegin(), echoes.cend(),
                        [&](const DbMessage& e) { return e.localId == other.localId; })) {
                    echoes << std::move(other);
                }
            } else {
                msgIdTaken = true;
            }
        }
    }

    // Order decides which values are laid on top: first the outgoing row, then the copies, and the
    // server's answer last.
    Message merged = Message::fromRow(row);
    for (const DbMessage& echo : echoes) {
        merged = merged.overlayWith(Message::fromRow(echo));
        // The copies must go before the update below. If row 3 is to take msg_id "x" while its
        // copy in row 8 still holds it, the unique index would reject the update.
        auto del = c.prepare("DELETE FROM db_messages WHERE local_id = ?");
        del.bind(1, echo.localId).exec();
    }
    merged = merged.overlayWith(serverCopy);

    DbMessagesCompanion write = merged.toCompanion();
    // The merged message may carry the local id of a copy; the row keeps its own.
    write.localId.reset();
    if (msgIdTaken) {
        // Another conversation's row holds that msg_id: keep this one without it.
        vt::log::warn(u"[发送]", u"msg_id 已属于其他消息，未写入：", messageLogLabel(merged));
        // Puts back the value the row had before, which may be none.
        write.msgId.emplace(row.msgId);
    }
    tables::update(c, "db_messages", write, "local_id", SqlValue(localId));
    // Read back: the stored row is the answer.
    own.bind(1, localId);
    // The result needs no check: the row was found at the start, and the deletes above do not
    // touch it.
    own.next();
    return Message::fromRow(tables::readMessage(own));
}

// Marks every row still 'going' as failed and returns how many there were. It cannot tell an
// abandoned send from a live one, so call it when no send is under way. Rows without a server id
// or msg_id can then be taken up again through claimFailed.
int MessageDao::failInterruptedOn(SqlConnection& c)
{
    auto st = c.prepare("UPDATE db_messages SET status = 'failed' WHERE status = 'going'");
    st.exec();
    return c.changes();
}

} // namespace vt
