#include "data/db/history_gap_dao.h"

#include "data/db/sql_connection.h"

namespace vt {

namespace {

HistoryGap readGap(SqlStatement& st)
{
    return HistoryGap { st.text(0), st.text(1), st.integer(2) };
}

} // namespace

QCoro::Task<> HistoryGapDao::open(HistoryGap gap)
{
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

void HistoryGapDao::notePageOn(SqlConnection& c, const HistoryPageSpan& span, bool openBelow)
{
    auto filled
        = c.prepare("DELETE FROM db_history_gaps WHERE conversation_id = ? AND before_msg_id = ?");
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

QCoro::Task<std::optional<HistoryGap>> HistoryGapDao::reachedBy(
    QString conversationId, qint64 sendTime)
{
    return m_db.run([=](SqlConnection& c) -> std::optional<HistoryGap> {
        auto st = c.prepare("SELECT conversation_id, before_msg_id, before_send_time "
                            "FROM db_history_gaps WHERE conversation_id = ? "
                            "AND before_send_time >= ? ORDER BY before_send_time DESC LIMIT 1");
        st.bind(1, conversationId).bind(2, sendTime);
        if (st.next()) {
            return readGap(st);
        }
        return std::nullopt;
    });
}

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
