#pragma once

#include "data/db/app_database.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace vt {

class SqlConnection;

// A stretch of a conversation's history that this store may lack: everything between the
// message `beforeMsgId` and the next older stored message. History paging asks the server for
// the messages older than that one. Every stretch of a conversation between two stored
// messages that is not known complete carries one, whatever wrote the messages around it:
// a history page that did not reach what was stored (the gap below its oldest message), or
// the first message pushed on a new connection (the gap below it, for what was sent while
// the client was away). Each is written in the same transaction as those messages.
struct HistoryGap {
    QString conversationId;
    QString beforeMsgId;
    qint64 beforeSendTime = 0;

    friend bool operator==(const HistoryGap&, const HistoryGap&) = default;
};

// What one history page tells of the gaps: the server's messages from its oldest one up to
// the message it was asked below (or up to the newest) are all there.
struct HistoryPageSpan {
    QString conversationId;
    // msg_ids of the page's messages other than its oldest: a gap just below one of them is
    // filled down to the oldest.
    QStringList aboveOldest;
    // The request's last id: the page lies directly below it, so its gap is filled too.
    QString askedBelow;
    // What the page holds, to test that it lies below `askedBelow`: its oldest msg_id, the
    // newest send time of its messages and their server ids.
    QString oldestMsgId;
    qint64 newestSendTime = 0;
    QList<qint64> serverIds;
    // The gap below the page's oldest message, opened when the server has older messages and
    // that message was not stored before (the page did not reach the stored history).
    std::optional<HistoryGap> below;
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
    // The newest gap of the conversation at or above `sendTime` (the oldest message shown):
    // the first one that paging up to that message has reached, passing over those below the
    // messages in `skipped`. None when there is none.
    QCoro::Task<std::optional<HistoryGap>> reachedBy(
        QString conversationId, qint64 sendTime, QStringList skipped = {});
    // Every gap of the conversation, newest first.
    QCoro::Task<QList<HistoryGap>> gapsOf(QString conversationId);

    // Worker-side. A stored page: the gaps it filled go, the one below it (when the caller
    // found that the page did not reach the stored history) is recorded.
    static void notePageOn(SqlConnection& c, const HistoryPageSpan& span, bool openBelow);
    // A gap below one message, recorded once.
    static void openOn(SqlConnection& c, const HistoryGap& gap);
    // The send time recorded with the gap below that message, none when it has no gap.
    static std::optional<qint64> sendTimeOn(
        SqlConnection& c, const QString& conversationId, const QString& msgId);
    // Before the row `localId` is deleted: the gap below it (the stretch down to the next
    // older stored message) now lies below the next newer stored message, which the server
    // can still page below. Without a newer one the stretch joins what lies above the newest
    // stored message, which the newest page brings, and the gap goes.
    static void moveOffOn(SqlConnection& c, qint64 localId);
    // The gaps go with the messages they lie between.
    static void deleteOn(SqlConnection& c, const QString& conversationId);
    static void clearOn(SqlConnection& c);

private:
    AppDatabase& m_db;
};

} // namespace vt
