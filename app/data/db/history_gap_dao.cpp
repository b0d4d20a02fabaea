/*
 * Keeps db_history_gaps in step with the stored messages, each gap being identified by its
 * conversation and the message it lies below. The methods that return tasks hand a lambda to the
 * database's run, while the static ones work on a given connection, so a caller can put them
 * beside its own message writes. A stored page removes the gaps it filled before it records a new
 * one. A single message's deletion has to be preceded by moveOffOn, which still needs to read that
 * row.
 */
#include "data/db/history_gap_dao.h"

#include "data/db/sql_connection.h"

namespace vt {

namespace {

// Relies on the SELECT order conversation, message id, send time, which both callers use.
HistoryGap readGap(SqlStatement& st)
{
    return HistoryGap { st.text(0), st.text(1), st.integer(2) };
}

} // namespace

QCoro::Task<> HistoryGapDao::open(HistoryGap gap)
{
    // This is a plain function that returns the task, so its parameter is gone once it returns;
    // the lambda therefore owns the gap.
    return m_db.run([gap = std::move(gap)](SqlConnection& c) { openOn(c, gap); });
}

void HistoryGapDao::openOn(SqlConnection& c, const HistoryGap& gap)
{
    if (gap.beforeMsgId.isEmpty()) {
        return; // nothing to ask the server below
    }
    auto st = c.prepare("INSERT OR REPLACE INTO db_history_gaps "
                        "(conversation_id, before_msg_id, before_send_time) VALUES (?, ?, ?)");
    st.bind(1, gap.conversationId).bind(2, gap.beforeMsgId).bind(3, gap.beforeSendTime).exec();
}

// Say a page asked below message 51 holds 50, 49 and 48. The gaps at 50, 49 and 51 go, and one at
// 48 is recorded if openBelow is set. A gap already at 48 stays, since this page says nothing
// about what lies under it.
void HistoryGapDao::notePageOn(SqlConnection& c, const HistoryPageSpan& span, bool openBelow)
{
    auto filled
        = c.prepare("DELETE FROM db_history_gaps WHERE conversation_id = ? AND before_msg_id = ?");
    // One prepared statement serves all ids, so it is reset after each run before new values are
    // bound. An empty id, such as askedBelow when the newest page was asked for, is passed over.
    const auto fill = [&](const QString& msgId) {
        if (!msgId.isEmpty()) {
            filled.bind(1, span.conversationId).bind(2, msgId).exec();
            filled.reset();
        }
    };
    for (const QString& msgId : span.aboveOldest) {
        fill(msgId);
    }
    fill(span.askedBelow);
    if (openBelow && span.below) {
        openOn(c, *span.below);
    }
}

// With gaps at times 100, 60 and 30 and sendTime 50, the answer is the gap at 100. If its message
// is in skipped the answer is 60, and 30 is not reached yet.
QCoro::Task<std::optional<HistoryGap>> HistoryGapDao::reachedBy(
    QString conversationId, qint64 sendTime, QStringList skipped)
{
    return m_db.run([=](SqlConnection& c) -> std::optional<HistoryGap> {
        QByteArray sql = "SELECT conversation_id, before_msg_id, before_send_time "
                         "FROM db_history_gaps WHERE conversation_id = ? "
                         "AND before_send_time >= ?";
        // Without this check an empty list would leave one unbound placeholder. That counts as
        // NULL, and NOT IN (NULL) is true for no row, so no gap would be found.
        if (!skipped.isEmpty()) {
            sql += " AND before_msg_id NOT IN (?";
            sql += QByteArray(", ?").repeated(skipped.size() - 1);
            sql += ')';
        }
        sql += " ORDER BY before_send_time DESC LIMIT 1";
        auto st = c.prepare(sql);
        st.bind(1, conversationId).bind(2, sendTime);
        // Parameters 1 and 2 are the conversation and the time, so the skipped ids begin at 3.
        int at = 3;
        for (const QString& msgId : skipped) {
            st.bind(at++, msgId);
        }
        if (st.next()) {
            return readGap(st);
        }
        return std::nullopt;
    });
}

std::optional<qint64> HistoryGapDao::sendTimeOn(
    SqlConnection& c, const QString& conversationId, const QString& msgId)
{
    auto st = c.prepare("SELECT before_send_time FROM db_history_gaps "
                        "WHERE conversation_id = ? AND before_msg_id = ?");
    st.bind(1, conversationId).bind(2, msgId);
    if (st.next()) {
        return st.integer(0);
    }
    return std::nullopt;
}

// Suppose messages at times 100 and 120 are stored, with a gap below the one at 100. Before that
// one is deleted, its gap is recorded below the message at 120 instead.
void HistoryGapDao::moveOffOn(SqlConnection& c, qint64 localId)
{
    auto row = c.prepare(
        "SELECT conversation_id, msg_id, send_time FROM db_messages WHERE local_id = ?");
    row.bind(1, localId);
    if (!row.next()) {
        return;
    }
    const QString conversationId = row.text(0);
    const QString msgId = row.text(1);
    const qint64 sendTime = row.integer(2);
    row.reset();
    // A null msg_id reads as an empty string, so a message the server has not named stops here, as
    // does one without a gap.
    if (msgId.isEmpty() || !sendTimeOn(c, conversationId, msgId)) {
        return;
    }
    auto drop
        = c.prepare("DELETE FROM db_history_gaps WHERE conversation_id = ? AND before_msg_id = ?");
    drop.bind(1, conversationId).bind(2, msgId).exec();
    // The next newer row the server knows by its msg_id, in the window's order.
    auto newer = c.prepare("SELECT msg_id, send_time FROM db_messages "
                           "WHERE conversation_id = ? AND msg_id IS NOT NULL AND msg_id <> '' "
                           "AND (send_time > ? OR (send_time = ? AND local_id > ?)) "
                           "ORDER BY send_time ASC, local_id ASC LIMIT 1");
    // The send time is bound twice, once for later rows and once for ties, which the local id
    // decides. After row 7 at time 100, row 9 at time 100 comes before row 3 at time 120; the
    // strict comparisons leave out row 7 itself.
    newer.bind(1, conversationId).bind(2, sendTime).bind(3, sendTime).bind(4, localId);
    if (newer.next()) {
        const HistoryGap moved { conversationId, newer.text(0), newer.integer(1) };
        newer.reset();
        openOn(c, moved);
    }
}

// Gaps with equal send times come in no fixed order, because the query sorts by time alone.
QCoro::Task<QList<HistoryGap>> HistoryGapDao::gapsOf(QString conversationId)
{
    return m_db.run([=](SqlConnection& c) {
        QList<HistoryGap> out;
        auto st = c.prepare("SELECT conversation_id, before_msg_id, before_send_time "
                            "FROM db_history_gaps WHERE conversation_id = ? "
                            "ORDER BY before_send_time DESC");
        st.bind(1, conversationId);
        while (st.next()) {
            out << readGap(st);
        }
        return out;
    });
}

// Removes gap rows and no messages, so it belongs beside the deletion of the conversation's
// messages.
void HistoryGapDao::deleteOn(SqlConnection& c, const QString& conversationId)
{
    auto st = c.prepare("DELETE FROM db_history_gaps WHERE conversation_id = ?");
    st.bind(1, conversationId).exec();
}

void HistoryGapDao::clearOn(SqlConnection& c)
{
    c.prepare("DELETE FROM db_history_gaps").exec();
}

} // namespace vt
