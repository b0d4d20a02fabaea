/*
 * Changes to the chat list take one of three ways here. Simple edits fill a companion with just
 * the changed columns and go through the private patch. Operations with a server side write
 * locally first, then call the API and log a REST error. The list sync and incoming messages must
 * read and write with no other write in between, so each runs as one lambda on the database worker
 * and carries its data with it. A flag and a signal let one list sync run at a time, and the
 * database's wipe counter keeps a late list from reaching another account.
 */
#include "data/repo/conversation_repository.h"

#include <QJsonDocument>

#include <exception>

#include "core/net/api_exception.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/next_emission.h"
#include "core/util/plain_task.h"
#include "data/api/chat_api.h"
#include "data/db/app_database.h"
#include "data/db/contact_dao.h"
#include "data/db/conversation_dao.h"
#include "data/repo/incoming_conversation.h"
#include "data/store/cleared_chats_store.h"

namespace vt {

namespace {

// A new conversation of a contact: empty preview and draft, notifications on.
Conversation fromContact(const Contact& contact)
{
    // The arguments are positional and several neighbours are plain numbers, so a swapped pair
    // would still compile; check the constructor's order before changing one.
    return Conversation(contact.id(), contact.title(), contact.avatar(), {}, 0,
        QStringLiteral("text"), contact.isGroup(), 0, 0, 0, 1, contact.role(), 0,
        contact.isOnline(), {}, {});
}

} // namespace

ConversationRepository::ConversationRepository(
    AppDatabase& db, ChatApi& api, ClearedChatsStore& cleared, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_api(api)
    , m_cleared(cleared)
    , m_clock(clock)
    , m_conversations(db, &clock)
    , m_messages(db)
{
}

QCoro::Task<std::optional<Conversation>> ConversationRepository::find(QString id)
{
    return m_conversations.findConversation(std::move(id));
}

QCoro::Task<QList<Conversation>> ConversationRepository::all()
{
    return m_conversations.allConversations();
}

QCoro::Task<QList<Conversation>> ConversationRepository::withUnread()
{
    return m_conversations.unreadConversations();
}

std::unique_ptr<Watch<QList<Conversation>>> ConversationRepository::watch(QObject* parent)
{
    return m_conversations.watchConversations(parent);
}

std::unique_ptr<Watch<std::optional<Conversation>>> ConversationRepository::watchOne(
    const QString& id, QObject* parent)
{
    // The watch covers the whole conversations table, so a write to another conversation also runs
    // this query again. The id is captured by value because the query runs long after this call
    // has returned.
    return std::make_unique<Watch<std::optional<Conversation>>>(
        m_db, maskOf(Table::Conversations),
        [id](SqlConnection& c) { return ConversationDao::conversationOn(c, id); }, parent);
}

QCoro::Task<> ConversationRepository::upsert(Conversation conversation)
{
    return m_conversations.upsertConversation(std::move(conversation));
}

QCoro::Task<> ConversationRepository::patch(QString id, DbConversationsCompanion patch)
{
    return m_conversations.patchConversation(std::move(id), std::move(patch));
}

QCoro::Task<> ConversationRepository::saveDraft(QString id, QString draft)
{
    return m_conversations.saveDraft(std::move(id), std::move(draft));
}

QCoro::Task<> ConversationRepository::renameLocal(QString id, QString name)
{
    DbConversationsCompanion p;
    p.displayName = std::move(name);
    return patch(std::move(id), std::move(p));
}

QCoro::Task<> ConversationRepository::setExtra(QString id, QJsonObject extra)
{
    DbConversationsCompanion p;
    // An empty object is written as "{}" and not left unset, because an unset column means no
    // change and the old extras would stay.
    p.extra = extra.isEmpty()
        ? QStringLiteral("{}")
        : QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact));
    return patch(std::move(id), std::move(p));
}

QCoro::Task<> ConversationRepository::setOnline(QString id, qint64 online)
{
    DbConversationsCompanion p;
    p.isOnline = online;
    return patch(std::move(id), std::move(p));
}

QCoro::Task<> ConversationRepository::applyServerPatch(QString id, ServerPatch fields)
{
    DbConversationsCompanion p;
    p.displayName = std::move(fields.displayName);
    p.isNotice = fields.isNotice;
    p.isTop = fields.isTop;
    // The test is for presence, not for a non-zero value: an event that carries only isTop = 0
    // still unpins the row, while one with none of the three fields does no write.
    if (p.displayName || p.isNotice || p.isTop) {
        co_await patch(std::move(id), std::move(p));
    }
}

QCoro::Task<> ConversationRepository::clearPreview(QString id)
{
    DbConversationsCompanion p;
    // A set but empty text overwrites the preview; leaving the field unset would keep it. The
    // draft is not named in the patch and so stays.
    p.lastContent = QString();
    p.unread = 0;
    p.isAt = 0;
    return patch(std::move(id), std::move(p));
}

QCoro::Task<> ConversationRepository::markReadLocally(QString id)
{
    return plainTask(doMarkReadLocally(std::move(id)));
}

OwnedTask<> ConversationRepository::doMarkReadLocally(QString id)
{
    DbConversationsCompanion p;
    p.unread = 0;
    // Mentions count among unread messages, as the server counts them: once read, the list
    // no longer tags the row (the open chat keeps its own pill).
    p.isAt = 0;
    // The list row comes first, so its unread count drops without waiting for the message rows.
    // The id is copied here because the next call still needs it.
    co_await patch(id, std::move(p));
    co_await m_messages.markConversationRead(std::move(id));
}

QCoro::Task<> ConversationRepository::markUnread(QString id)
{
    DbConversationsCompanion p;
    // Only the list row changes; the messages keep their own read state.
    p.unread = 1;
    return patch(std::move(id), std::move(p));
}

QCoro::Task<> ConversationRepository::removeLocal(QString id)
{
    return m_conversations.deleteConversation(std::move(id));
}

QCoro::Task<> ConversationRepository::wipeLocal()
{
    return plainTask(doWipeLocal());
}

OwnedTask<> ConversationRepository::doWipeLocal()
{
    co_await m_conversations.clearConversations();
    co_await m_messages.clearMessages();
}

QCoro::Task<> ConversationRepository::setTop(QString id, bool isTop, int isGroup)
{
    return plainTask(doSetTop(std::move(id), isTop, isGroup));
}

OwnedTask<> ConversationRepository::doSetTop(QString id, bool isTop, int isGroup)
{
    DbConversationsCompanion p;
    p.isTop = isTop ? 1 : 0;
    co_await patch(id, std::move(p));
    // The local pin is already written at this point and is not rolled back when the server
    // refuses. The same order is used for notifications, mentions and deletion.
    try {
        co_await m_api.setChatTop(std::move(id), isTop, isGroup);
    } catch (const ApiException& e) {
        log::warn(u"[会话]", u"置顶同步失败", e.message());
    }
}

QCoro::Task<> ConversationRepository::setNotice(QString id, bool isNotice, int isGroup)
{
    return plainTask(doSetNotice(std::move(id), isNotice, isGroup));
}

OwnedTask<> ConversationRepository::doSetNotice(QString id, bool isNotice, int isGroup)
{
    DbConversationsCompanion p;
    p.isNotice = isNotice ? 1 : 0;
    co_await patch(id, std::move(p));
    try {
        co_await m_api.isNotice(std::move(id), isNotice, isGroup);
    } catch (const ApiException& e) {
        log::warn(u"[会话]", u"免打扰同步失败", e.message());
    }
}

QCoro::Task<> ConversationRepository::clearAt(QString id)
{
    return plainTask(doClearAt(std::move(id)));
}

OwnedTask<> ConversationRepository::doClearAt(QString id)
{
    DbConversationsCompanion p;
    p.isAt = 0;
    co_await patch(id, std::move(p));
    try {
        co_await m_api.readAtMsg(std::move(id));
    } catch (const ApiException& e) {
        log::warn(u"[会话]", u"清 @ 失败", e.message());
    }
}

QCoro::Task<> ConversationRepository::remove(QString id, int isGroup)
{
    return plainTask(doRemove(std::move(id), isGroup));
}

OwnedTask<> ConversationRepository::doRemove(QString id, int isGroup)
{
    // The row and its messages are gone before the server is asked. If that call fails, the server
    // still lists the conversation, and a later list sync may bring it back.
    co_await removeLocal(id);
    try {
        co_await m_api.delChat(std::move(id), isGroup);
    } catch (const ApiException& e) {
        log::warn(u"[会话]", u"删除同步失败", e.message());
    }
}

QCoro::Task<int> ConversationRepository::syncFromServer()
{
    return plainTask(doSyncFromServer(), 0);
}

OwnedTask<int> ConversationRepository::doSyncFromServer()
{
    // One at a time: two lists in flight at once would hold two copies of a long list.
    while (m_syncing) {
        // A loop and not a single check, because one signal wakes every waiting call. If B and C
        // wait for A, its end wakes both; the first to resume, say B, raises the flag again, and C
        // finds it raised and waits for the next signal.
        co_await nextEmission(this, &ConversationRepository::listSyncFinished);
    }
    m_syncing = true;
    int count = 0;
    // The exception is held back until the flag is lowered and the waiting calls are woken; thrown
    // straight through, one failed request would block every later sync.
    std::exception_ptr error;
    try {
        count = co_await fetchAndWriteList();
    } catch (...) {
        error = std::current_exception();
    }
    // The flag must fall before the signal, since a resumed call tests it at once; in the other
    // order it would go back to waiting with nothing left to wake it.
    m_syncing = false;
    Q_EMIT listSyncFinished();
    if (error) {
        std::rethrow_exception(error);
    }
    co_return count;
}

OwnedTask<int> ConversationRepository::fetchAndWriteList()
{
    // Rows written from this moment on are newer than the list the server is about to send.
    const qint64 requestedAt = m_clock.nowMs();
    const quint64 wipes = m_db.wipes();
    QList<QByteArray> entries = co_await m_api.getContactsTexts();
    if (m_db.wipes() != wipes) {
        // The account that asked has left; its list is not the next account's.
        log::line(QStringLiteral("[会话] 列表回来时本机数据已清空（换了账号），不写入"));
        co_return 0;
    }
    // The two times have different jobs: requestedAt decides which stored rows are newer than the
    // list, now is the time given to the rows written. With a request at 1000, a local change at
    // 1200 and the answer at 1500, the change at 1200 is later than 1000 and stays.
    const qint64 now = m_clock.nowMs();
    // The worker reads one entry at a time straight into its row, writes it and lets the
    // entry's text go, so the entries, the parsed list and the rows are never all held at once.
    auto write = [entries = std::move(entries), cleared = m_cleared.snapshot(), now, requestedAt](
                     SqlConnection& c) mutable {
        QStringList ids;
        ids.reserve(entries.size());
        // Writes and removals share one transaction, so the table is never seen with only part of
        // the new list in it.
        c.transaction([&] {
            ConversationDao::ListWriter writer(c, requestedAt);
            for (QByteArray& entry : entries) {
                // An entry that cannot be decoded becomes an empty object, which yields no id and
                // is skipped below, so one bad entry does not end the sync.
                Conversation conv = Conversation::fromServerJson(
                    json::decodeObject(entry).value_or(QJsonObject {}));
                entry = QByteArray();
                if (conv.id().isEmpty()) {
                    continue;
                }
                // The question goes to the snapshot taken before the lambda left for the worker,
                // so the worker never reaches into the store itself. The last send time is passed
                // so that a message newer than the clearing shows its preview again.
                if (cleared.hidesPreview(conv.id(), conv.lastSendTime())) {
                    conv = conv.copyWith(QString(), 0, std::nullopt, std::nullopt, 0);
                }
                // A stored row that equals the server's is left alone: an unchanged list then
                // writes nothing, so the list on screen is not read again. Without the draft:
                // local drafts stay.
                writer.write(conv.toSyncCompanion(now));
                // Noted even when the row was left alone: dropOthers removes what is not named
                // here, so an unchanged conversation missing from the ids would be lost.
                ids << conv.id();
            }
            entries = {};
            // Without this return, dropOthers would treat every stored row as one to remove. It
            // also covers a list whose entries all lack an id.
            if (ids.isEmpty()) {
                return;
            }
            writer.dropOthers(ids);
        });
        if (ids.isEmpty()) {
            log::line(QStringLiteral("[会话] 服务端返回空列表，保留本地缓存（不清空聊天列表）"));
        }
        // Counts the entries that had an id, not the rows changed: 12 entries of which 2 have no
        // id give 10, even when a single row differed.
        return int(ids.size());
    };
    const int count = co_await m_db.run(std::move(write));
    co_return count;
}

QCoro::Task<Conversation> ConversationRepository::ensureFromContact(Contact contact)
{
    const Conversation made = fromContact(contact);
    const qint64 now = m_clock.nowMs();
    // Lookup and insert are one step on the worker, so two calls for the same contact cannot both
    // find nothing and both insert. When a row exists, the one made here is dropped.
    return m_db.run(
        [made, now](SqlConnection& c) { return ConversationDao::insertMissingOn(c, made, now); });
}

QCoro::Task<bool> ConversationRepository::ensureFromContactInfo(QJsonObject map)
{
    if (json::asText(map.value(u"id")).isEmpty()) {
        co_return false;
    }
    const Conversation made = Conversation::fromServerJson(map);
    const qint64 now = m_clock.nowMs();
    auto ensure = [made, now](SqlConnection& c) { ConversationDao::insertMissingOn(c, made, now); };
    co_await m_db.run(std::move(ensure));
    // Also true when the row was already there, so the answer does not tell whether anything was
    // inserted.
    co_return true;
}

QCoro::Task<std::optional<Conversation>> ConversationRepository::applyIncomingMessage(
    Message message, QString me)
{
    // Copied out before the message is moved into the lambda, which needs the id as well.
    const QString id = message.conversationId();
    if (id.isEmpty() || id == u"system") {
        co_return std::nullopt;
    }
    const qint64 now = m_clock.nowMs();
    auto apply = [message = std::move(message), me = std::move(me), id, now](
                     SqlConnection& c) -> std::optional<Conversation> {
        // Read inside the worker step, not before it: with 3 unread and two messages arriving
        // together, the second starts from what the first wrote and not from 3.
        const std::optional<Conversation> stored = ConversationDao::conversationOn(c, id);
        std::optional<Contact> group;
        // The contact is needed only to create a group's conversation; with a stored row the extra
        // query is saved.
        if (!stored && message.isGroup() == 1) {
            group = ContactDao::contactOn(c, id);
        }
        const Conversation result
            = applyIncomingToConversation(stored, message, me, group).conversation;
        if (!stored) {
            ConversationDao::insertOn(c, result, now);
            return result;
        }
        ConversationDao::writeMessageColumnsOn(c, result, now);
        return result;
    };
    std::optional<Conversation> result = co_await m_db.run(std::move(apply));
    co_return result;
}

} // namespace vt
