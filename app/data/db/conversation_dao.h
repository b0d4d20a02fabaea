#pragma once

#include "data/db/app_database.h"
#include "data/db/query_watch.h"
#include "data/model/conversation.h"

#include <QCoroTask>

#include <memory>

namespace vt {

class Clock;

// Operations on db_conversations. Lists come out in the conversation-list order (pinned
// first, newest last message first, ties in storage order).
class ConversationDao {
public:
    // Without a clock, updated_at reads the system time.
    explicit ConversationDao(AppDatabase& db, Clock* clock = nullptr);

    QCoro::Task<std::optional<Conversation>> findConversation(QString id);
    // Writes the present columns and updated_at; never creates a row.
    QCoro::Task<> patchConversation(QString id, DbConversationsCompanion patch);
    QCoro::Task<> saveDraft(QString id, QString draft);
    // Inserts, or overwrites every column (draft included) of the row with that id.
    QCoro::Task<> upsertConversation(Conversation conversation);
    QCoro::Task<> clearUnread(QString id);
    // Deletes the row, then the conversation's messages.
    QCoro::Task<> deleteConversation(QString id);
    [[nodiscard]] std::unique_ptr<Watch<QList<Conversation>>> watchConversations(
        QObject* parent = nullptr);
    QCoro::Task<QList<Conversation>> allConversations();
    // The rows with unread messages, in list order: a catch-up reads only these, not the
    // whole list.
    QCoro::Task<QList<Conversation>> unreadConversations();
    // Replaces the cache with the server's list in one batch; local drafts stay. An empty list
    // changes nothing. Rows written locally at or after `requestedAtMs` (the time the list
    // request left) are kept even when the list lacks them.
    QCoro::Task<> syncConversations(
        QList<Conversation> list, std::optional<qint64> requestedAtMs = {});
    QCoro::Task<> clearConversations();

    // Worker side: every row in list order.
    static QList<Conversation> allOn(SqlConnection& c);
    static QList<Conversation> unreadOn(SqlConnection& c);
    static std::optional<Conversation> conversationOn(SqlConnection& c, const QString& id);
    // Inserts the row unless one with its id exists; answers the stored row.
    static Conversation insertMissingOn(
        SqlConnection& c, const Conversation& conversation, qint64 nowMs);
    static void insertOn(SqlConnection& c, const Conversation& conversation, qint64 nowMs);
    // Only what a message changes (preview, its time and type, unread, mention) and
    // updated_at: a name or flag written meanwhile stays.
    static void writeMessageColumnsOn(
        SqlConnection& c, const Conversation& conversation, qint64 nowMs);

    // Writes the rows of the server's list one at a time: inserts a new one and rewrites a
    // stored one only where it differs, unless it was written here at or after `requestedAt`
    // (then it is newer than the list). Rows with the same columns share one statement.
    class ListWriter {
    public:
        ListWriter(SqlConnection& c, qint64 requestedAt);
        void write(const DbConversationsCompanion& row);
        // Deletes the rows the list lacks (`ids` are its rows) that were written before it
        // was asked for.
        void dropOthers(const QStringList& ids);

    private:
        static QByteArray upsertSql(const QList<const char*>& columns);

        SqlConnection& m_c;
        qint64 m_requestedAt;
        quint32 m_sqlMask = 0;
        QByteArray m_sql;
        QList<SqlValue> m_values;
    };

private:
    [[nodiscard]] qint64 nowMs() const;

    AppDatabase& m_db;
    Clock* m_clock;
};

} // namespace vt
