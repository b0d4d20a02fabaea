#pragma once

#include "core/util/owned_task.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"
#include "data/model/contact.h"
#include "data/model/conversation.h"
#include "data/model/message.h"

#include <QJsonObject>
#include <QObject>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vt {

class AppDatabase;
class ChatApi;
class ClearedChatsStore;
class Clock;

// The one writer of the conversation list outside the data-access layer: syncs it from the
// server, applies incoming messages (with the conversation rules), creates conversations on
// demand and carries out the list operations. Pin, mute, delete and clearing mentions are
// local first; a server failure is logged (and shown by the REST layer where not quiet) and
// the local change stays.
class ConversationRepository : public QObject {
    Q_OBJECT
public:
    // Fields of a server event; only those given are written.
    struct ServerPatch {
        std::optional<QString> displayName;
        std::optional<qint64> isNotice;
        std::optional<qint64> isTop;
    };

    ConversationRepository(AppDatabase& db, ChatApi& api, ClearedChatsStore& cleared, Clock& clock,
        QObject* parent = nullptr);

    QCoro::Task<std::optional<Conversation>> find(QString id);
    // Pinned first, then newest last message first.
    QCoro::Task<QList<Conversation>> all();
    // Those with unread messages, in the same order.
    QCoro::Task<QList<Conversation>> withUnread();
    // Every conversation in that order, after each change of the table (not started).
    [[nodiscard]] std::unique_ptr<Watch<QList<Conversation>>> watch(QObject* parent = nullptr);
    // One conversation (none while absent), after each change of the table (not started).
    [[nodiscard]] std::unique_ptr<Watch<std::optional<Conversation>>> watchOne(
        const QString& id, QObject* parent = nullptr);

    // Inserts or replaces the whole row.
    QCoro::Task<> upsert(Conversation conversation);
    QCoro::Task<> saveDraft(QString id, QString draft);
    QCoro::Task<> renameLocal(QString id, QString name);
    QCoro::Task<> setOnline(QString id, qint64 online);
    // Rewrites only the extra column (the update time is stamped).
    QCoro::Task<> setExtra(QString id, QJsonObject extra);
    QCoro::Task<> applyServerPatch(QString id, ServerPatch patch);
    // Last content "", unread 0, mentions 0.
    QCoro::Task<> clearPreview(QString id);
    // Unread 0, then every message of the conversation read.
    QCoro::Task<> markReadLocally(QString id);
    // Unread exactly 1; no server call.
    QCoro::Task<> markUnread(QString id);
    // The row, then its messages.
    QCoro::Task<> removeLocal(QString id);
    // Every conversation, then every message.
    QCoro::Task<> wipeLocal();

    QCoro::Task<> setTop(QString id, bool isTop, int isGroup);
    QCoro::Task<> setNotice(QString id, bool isNotice, int isGroup);
    QCoro::Task<> clearAt(QString id);
    QCoro::Task<> remove(QString id, int isGroup);

    // The server's list replaces the cache in one batch and is returned. An empty list keeps
    // the cache; local drafts stay; a row written here after the request left (an incoming
    // message, a pin, a draft) is newer than the list and is neither overwritten nor removed.
    // A conversation whose chat the user cleared keeps a blank preview until a newer message.
    // REST errors pass on. Answers how many conversations the server's list held. A call while
    // a sync is under way starts when that one ends. Only rows that differ from the stored
    // ones are written.
    QCoro::Task<int> syncFromServer();
    // The stored conversation of the contact, else a new one made from it.
    QCoro::Task<Conversation> ensureFromContact(Contact contact);
    // Stores a conversation from a server contact object when none has its id. True when a
    // conversation with that id exists afterwards (false for a map without an id).
    QCoro::Task<bool> ensureFromContactInfo(QJsonObject map);
    // The conversation after an incoming message, read, changed and written in one step of
    // the database worker, so messages applied at the same moment never lose a count. Only
    // the preview, time, type and counts of a stored row change. None for an empty or
    // "system" conversation id.
    QCoro::Task<std::optional<Conversation>> applyIncomingMessage(Message message, QString me);

Q_SIGNALS:
    // The list sync under way ended; the next waiting one may start.
    void listSyncFinished();

private:
    QCoro::Task<> patch(QString id, DbConversationsCompanion patch);
    OwnedTask<int> fetchAndWriteList();
    // The owned bodies of the public calls of the same names, which start them at once and
    // end quietly when the repository goes first.
    OwnedTask<> doMarkReadLocally(QString id);
    OwnedTask<> doWipeLocal();
    OwnedTask<> doSetTop(QString id, bool isTop, int isGroup);
    OwnedTask<> doSetNotice(QString id, bool isNotice, int isGroup);
    OwnedTask<> doClearAt(QString id);
    OwnedTask<> doRemove(QString id, int isGroup);
    OwnedTask<int> doSyncFromServer();

    AppDatabase& m_db;
    ChatApi& m_api;
    ClearedChatsStore& m_cleared;
    Clock& m_clock;
    ConversationDao m_conversations;
    MessageDao m_messages;
    bool m_syncing = false;
};

} // namespace vt
