#pragma once

#include "core/util/owned_task.h"
#include "data/db/history_gap_dao.h"
#include "data/db/message_dao.h"
#include "data/model/message.h"
#include "data/store/cleared_chat_marks.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vt {

class AppDatabase;
class ChatApi;
class ClearedChatsStore;

// The result of one history page.
struct MessagePage {
    // The server filled the page, so older messages may follow. Judged from the rows the
    // server returned, before any of them was filtered out here.
    bool hasMore = false;
    // Some of the page's messages were stored already.
    bool metStored = false;
    // The page did not reach the stored history (its oldest message was not stored before)
    // and the server has older messages: a gap below the page is recorded.
    bool gapBelow = false;
    // The oldest message of the page: a gap below the page lies below it.
    QString oldestMsgId;
    qint64 oldestSendTime = 0;
    // Rows the page brought that were not stored before.
    int added = 0;
    // The page proved nothing (rows of another conversation, or not below the message it was
    // asked below): nothing of it was stored, no gap changed, and `hasMore` says nothing.
    bool refused = false;
};

// The message history for everything but sending: pages history from the server into the
// local store, reads and watches the local history, stores incoming messages past the
// cleared-chat filter, recalls and deletes (server first), applies recalls made elsewhere,
// forwards and reports read messages. Holds no state of its own but the messages below which
// history paging is spent until the next connection.
class MessageRepository : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    MessageRepository(
        AppDatabase& db, ChatApi& api, ClearedChatsStore& cleared, QObject* parent = nullptr);

    // The newest `limit` messages of the conversation, oldest first, after every change of
    // the message table (not started).
    [[nodiscard]] std::unique_ptr<Watch<QList<Message>>> watch(
        const QString& conversationId, int limit, QObject* parent = nullptr);
    QCoro::Task<QList<Message>> cached(QString conversationId, int limit);
    // By server id when given, else by a non-empty msg_id; none otherwise.
    QCoro::Task<std::optional<Message>> find(
        QString conversationId, QString msgId, std::optional<qint64> serverId = {});
    QCoro::Task<bool> has(
        QString conversationId, QString msgId, std::optional<qint64> serverId = {});

    // Stores one incoming message unless the cleared-chat filter drops it. True only when a
    // new row was inserted (a repeated push, or a dropped one, gives false), so callers count
    // and alert once per message.
    QCoro::Task<bool> saveOne(Message message);
    // True when the user cleared this message's history here: its id is in the conversation's
    // cleared mark, or it is not newer than the newest message the clear covered.
    [[nodiscard]] bool isCleared(const Message& message) const;
    // The same test against a copy of the marks, which may be read on another thread.
    [[nodiscard]] static bool isClearedBy(const ClearedChatMarks& marks, const Message& message);
    // The cleared marks as they are now, to test messages off this thread.
    [[nodiscard]] ClearedChatMarks clearedMarks() const;
    // Every watcher of the database reads again.
    void notifyExternalChange();

    // One history page: stored in one transaction, filtered as saveOne, together with what
    // it tells of the conversation's gaps: those it fills go, and when it did not reach the
    // stored history, a gap below it is recorded. `lastId` is the msg_id of the message the
    // page lies below (the oldest shown, or a gap's), empty for the newest page. REST errors pass
    // on (already shown by the REST layer). A page that answers after the store was emptied for
    // another account is not stored and comes back empty.
    // A page counts only for what it proves: one holding rows of another conversation, or rows
    // that are not below `lastId`, is refused whole. A page below `lastId` that adds nothing
    // (refused, empty, or all stored already) spends that message: paging below it stops
    // until the next connection (isSpent), so a server that answers the same page forever is
    // asked once per connection.
    QCoro::Task<MessagePage> loadPage(
        QString toContactId, int isGroup, int page, QString lastId = {});
    QCoro::Task<MessagePage> refreshNewest(QString toContactId, int isGroup);

    // Whether paging below that message has been spent on this connection.
    [[nodiscard]] bool isSpent(const QString& conversationId, const QString& below) const;
    // A new connection: paging may ask again below every message.
    void newConnection();

    // The newest gap at or above the oldest shown message (its send time): the first one that
    // paging up to that message has reached, past the spent ones. None when there is none.
    QCoro::Task<std::optional<HistoryGap>> reachedGap(QString conversationId, qint64 oldestShown);
    // The conversation's newest gap that is not spent; none when nothing is known to be
    // missing.
    QCoro::Task<std::optional<HistoryGap>> newestGap(QString conversationId);
    // History paging over a gap: once the oldest shown message has reached a gap, the page
    // below the gap comes from the server first. The gap closes when that page meets the
    // stored history (or the server has nothing older); else it moves below the page. False
    // when no gap was reached (nothing asked). REST errors pass on.
    QCoro::Task<bool> fillReachedGap(QString conversationId, int isGroup, qint64 oldestShown);

    // The read report for one sender's messages; quiet, failures only logged.
    QCoro::Task<> reportRead(QString toContactId, QString fromUser, int isGroup);

    // Recall on the server, then mark the local copy recalled (its content kept). False
    // when there is nothing to identify it by or the server refused (logged and shown).
    // `clientId` finds a local copy that has neither server id nor msg_id.
    QCoro::Task<bool> undo(QString conversationId, QString msgId,
        std::optional<qint64> serverId = {}, QString clientId = {});
    // Delete on the server, then locally. A local message that never reached the server (no
    // server id, no msg_id) is deleted locally without a server call. A REST error keeps the
    // row and passes on.
    QCoro::Task<> deleteMessage(QString conversationId, QString msgId,
        std::optional<qint64> serverId = {}, QString clientId = {});
    // A recall made elsewhere: the local copy is marked recalled and its content replaced by
    // `content` (kept when none is given).
    QCoro::Task<> applyUndo(std::optional<QString> content, QString conversationId, QString msgId,
        std::optional<qint64> serverId = {});
    // REST errors pass on.
    // A call's record takes the text the server gave it once the call was over. False when
    // no record of that call is stored here, or it already reads so.
    QCoro::Task<bool> settleCallRecord(QString conversationId, QString msgId, QString content);
    QCoro::Task<> forward(QString msgId, QStringList userIds);
    QCoro::Task<> deleteFor(QString conversationId);
    // Local messages that mention `me` (exact id), newest first, at most 50.
    QCoro::Task<QList<Message>> mentioning(QString conversationId, QString me);
    // Senders (not me) of unread local messages, newest first, at most 20 distinct.
    QCoro::Task<QStringList> unreadSenders(QString conversationId, QString me);

Q_SIGNALS:
    // A new connection: what was spent may be asked again.
    void pagingRenewed();

private:
    // Whether a history row belongs to the conversation asked, by the ids it carries itself.
    [[nodiscard]] static bool isOfConversation(
        const QJsonObject& row, const QString& conversationId, int isGroup);
    void noteAddedNothing(const QString& conversationId, const QString& below, quint64 epoch);
    [[nodiscard]] static QString spentKey(const QString& conversationId, const QString& below);
    [[nodiscard]] QStringList spentBelow(const QString& conversationId) const;

    // The owned bodies of the public calls of the same names, which start them at once and
    // end quietly when the repository goes first.
    OwnedTask<MessagePage> doLoadPage(QString toContactId, int isGroup, int page, QString lastId);
    OwnedTask<bool> doSettleCallRecord(QString conversationId, QString msgId, QString content);

    struct Target {
        std::optional<Message> local;
        QString id; // server id, else the local client id; empty when unknown
        QString msgId;
        bool reachedServer = false;
    };
    QCoro::Task<Target> locate(
        QString conversationId, QString msgId, std::optional<qint64> serverId, QString clientId);

    AppDatabase& m_db;
    ChatApi& m_api;
    ClearedChatsStore& m_cleared;
    MessageDao m_dao;
    HistoryGapDao m_gaps;
    // Messages below which a page added nothing on this connection ("conversation\nmsg_id").
    QSet<QString> m_spent;
    quint64 m_pagingEpoch = 0;
};

} // namespace vt
