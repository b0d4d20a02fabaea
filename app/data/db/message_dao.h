#pragma once

#include "data/db/app_database.h"
#include "data/db/history_gap_dao.h"
#include "data/db/query_watch.h"
#include "data/model/message.h"

#include <QCoroTask>
#include <QSet>

#include <memory>

namespace vt {

// Operations on db_messages. Holds no state; every call runs on the database worker.
class MessageDao {
public:
    explicit MessageDao(AppDatabase& db)
        : m_db(db)
    {
    }

    // Stores each message once, in one transaction, and returns the number of rows inserted.
    // A message that would give a second row the same msg_id is skipped (and logged); the
    // rest of the batch is stored.
    QCoro::Task<int> upsertMessages(QList<Message> messages);
    struct StoredPage {
        int inserted = 0;
        // The page did not reach the stored history: a gap now lies below its oldest message.
        bool gapBelow = false;
        // The page does not lie below the message it was asked below: nothing of it was
        // stored and no gap changed.
        bool refused = false;
    };
    // A history page: its messages stored as upsertMessages stores them, and the gaps it
    // fills or leaves (HistoryGapDao::notePageOn), in one transaction, so a page is never
    // stored without what it says of the stretch below it. The gap below opens only when the
    // page's oldest message (`belowServerId`, else the gap's msg_id) was not stored before.
    // A page that does not lie below `span.askedBelow` is refused whole.
    QCoro::Task<StoredPage> storePage(
        QList<Message> messages, HistoryPageSpan span, std::optional<qint64> belowServerId);
    // One row of the conversation by the first key given: server id, else a non-empty msg_id,
    // else a non-empty client id.
    QCoro::Task<std::optional<Message>> findMessage(QString conversationId,
        std::optional<qint64> serverId, std::optional<QString> msgId = {},
        std::optional<QString> clientId = {});
    // The optimistic row that an incoming copy of an outgoing message answers.
    QCoro::Task<std::optional<Message>> claimOutgoing(Message incoming);
    QCoro::Task<qint64> insertOptimistic(Message message);
    QCoro::Task<> setStatus(qint64 localId, QString status);
    // Turns the row "going" again only while it is "failed" and the server never gave it an
    // id; answers whether this call changed it, so two resends of one row cannot both post.
    QCoro::Task<bool> claimFailed(qint64 localId);
    QCoro::Task<> patchMessage(qint64 localId, DbMessagesCompanion patch);
    // Deleting or recalling a row also moves its conversation's preview on to the newest
    // message that still shows its content.
    QCoro::Task<> deleteMessage(qint64 localId);
    QCoro::Task<> markRecalled(qint64 localId, QString content);
    QCoro::Task<> deleteMessages(QString conversationId);
    QCoro::Task<> clearMessages();
    // The newest `limit` rows of the conversation, oldest first.
    QCoro::Task<QList<Message>> messagesFor(QString conversationId, int limit);
    // The same window as a watch (not started).
    [[nodiscard]] std::unique_ptr<Watch<QList<Message>>> watchConversation(
        const QString& conversationId, int limit, QObject* parent = nullptr);
    QCoro::Task<> markConversationRead(QString conversationId);
    QCoro::Task<bool> hasMessage(
        QString conversationId, QString msgId, std::optional<qint64> serverId = {});
    // Distinct senders of unread rows (not me, not empty), newest first, at most 20.
    QCoro::Task<QStringList> unreadSenders(QString conversationId, QString myUserId);
    // Rows whose mention list holds exactly this user id, newest first, at most 50.
    QCoro::Task<QList<Message>> messagesMentioning(QString conversationId, QString userId);

    // Worker-side steps, for callers that already run on the worker.
    static void deleteMessagesOn(SqlConnection& c, const QString& conversationId);
    static QList<Message> windowOn(SqlConnection& c, const QString& conversationId, int limit);
    // Inserts the message as a new row (with its local id when it has one).
    static void insertOn(SqlConnection& c, const Message& message);
    // The same with its extra column written beforehand (message.extraJson(), e.g. on the
    // thread that decoded it), so the worker only binds it.
    static void insertOn(SqlConnection& c, const Message& message, const QByteArray& extraJson);
    // What the incoming path tests a conversation's new rows against: the server ids of its
    // rows and the senders of rows that a later copy could still claim (pending, or without
    // any server key).
    struct ConversationKeys {
        QSet<qint64> serverIds;
        QSet<QString> claimSenders;
    };
    static ConversationKeys keysOn(SqlConnection& c, const QString& conversationId);
    static bool hasMsgIdOn(SqlConnection& c, const QString& conversationId, const QString& msgId);
    // Any row of the conversation.
    static bool hasRowsOn(SqlConnection& c, const QString& conversationId);
    static bool hasClientIdOn(
        SqlConnection& c, const QString& conversationId, const QString& clientId);
    // Merges an outgoing row with the server's copy of it: earlier copies of the same message
    // (by server id, or msg_id in the same conversation) fold into it and go; a msg_id that
    // another conversation's row holds is not written. Answers the stored row, none when the
    // row is gone.
    static std::optional<Message> settleOutgoingOn(
        SqlConnection& c, qint64 localId, const Message& serverCopy);
    // Marks every row still being sent as failed; answers how many.
    static int failInterruptedOn(SqlConnection& c);

private:
    AppDatabase& m_db;
};

} // namespace vt
