#pragma once

#include "data/db/app_database.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vt {

class SqlConnection;

// A stretch of a conversation's history that the server holds and this store does not: what a
// catch-up that stopped at its page limit leaves between the pages it fetched and the
// messages stored before. It lies just below the stored message `beforeMsgId` (the oldest of
// the fetched pages), so history paging asks the server for the messages older than that one.
struct HistoryGap {
    QString conversationId;
    QString beforeMsgId;
    qint64 beforeSendTime = 0;

    friend bool operator==(const HistoryGap&, const HistoryGap&) = default;
};

// Operations on db_history_gaps: the open gaps of each conversation. Holds no state.
class HistoryGapDao {
public:
    explicit HistoryGapDao(AppDatabase& db)
        : m_db(db)
    {
    }

    // Records a gap (a gap at the same message is recorded once).
    QCoro::Task<> open(HistoryGap gap);
    // The gap is filled: `filled` goes; `next`, when given, is what still lies below it.
    QCoro::Task<> close(HistoryGap filled, std::optional<HistoryGap> next = {});
    // The newest gap of the conversation at or above `sendTime` (the oldest message shown):
    // the first one that paging up to that message has reached. None when there is none.
    QCoro::Task<std::optional<HistoryGap>> reachedBy(QString conversationId, qint64 sendTime);
    // Every gap of the conversation, newest first.
    QCoro::Task<QList<HistoryGap>> gapsOf(QString conversationId);

    // Worker-side: the gaps go with the messages they lie between.
    static void deleteOn(SqlConnection& c, const QString& conversationId);
    static void clearOn(SqlConnection& c);

private:
    AppDatabase& m_db;
};

} // namespace vt
