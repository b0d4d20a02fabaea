/*
 * Connects the server's message history with the local message table. Pages fetched from the
 * server pass an ownership check and the cleared-chat filter, then go to the DAO in one call
 * together with what they reveal about gaps in the stored history. Recalls and deletes first
 * resolve the message to its ids, then ask the server, and touch the local row only after the
 * server agreed. The set of spent messages and the paging epoch keep a page that adds nothing from
 * being asked for again until newConnection.
 */
#include "data/repo/message_repository.h"

#include "core/net/api_exception.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/log_excerpt.h"
#include "core/util/plain_task.h"
#include "data/api/chat_api.h"
#include "data/db/app_database.h"
#include "data/store/cleared_chats_store.h"

#include <algorithm>
#include <limits>

namespace vt {

namespace {

QString textOf(std::optional<qint64> id)
{
    return id ? QString::number(*id) : QString();
}

// Keeps a missing id visible in a log line instead of leaving a blank.
QString orNull(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("null") : text;
}

} // namespace

MessageRepository::MessageRepository(
    AppDatabase& db, ChatApi& api, ClearedChatsStore& cleared, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_api(api)
    , m_cleared(cleared)
    , m_dao(db)
    , m_gaps(db)
{
}

std::unique_ptr<Watch<QList<Message>>> MessageRepository::watch(
    const QString& conversationId, int limit, QObject* parent)
{
    return m_dao.watchConversation(conversationId, limit, parent);
}

QCoro::Task<QList<Message>> MessageRepository::cached(QString conversationId, int limit)
{
    return m_dao.messagesFor(std::move(conversationId), limit);
}

QCoro::Task<std::optional<Message>> MessageRepository::find(
    QString conversationId, QString msgId, std::optional<qint64> serverId)
{
    // With neither id there is nothing to search by, so the answer is none without a query.
    if (!serverId && msgId.isEmpty()) {
        co_return std::nullopt;
    }
    // An empty msg_id is handed on as not given, so it is not used as a search key.
    std::optional<QString> byMsgId;
    if (!msgId.isEmpty()) {
        byMsgId = msgId;
    }
    std::optional<Message> found = co_await m_dao.findMessage(conversationId, serverId, byMsgId);
    co_return found;
}

QCoro::Task<bool> MessageRepository::has(
    QString conversationId, QString msgId, std::optional<qint64> serverId)
{
    return m_dao.hasMessage(std::move(conversationId), std::move(msgId), serverId);
}

bool MessageRepository::isCleared(const Message& m) const
{
    return isClearedBy(m_cleared.snapshot(), m);
}

// Two tests: first by msg_id or server id against the mark, then by send time against the newest
// message the clear covered.
bool MessageRepository::isClearedBy(const ClearedChatMarks& marks, const Message& m)
{
    const QString& conv = m.conversationId();
    if (marks.hides(conv, m.msgId().value_or(QString()))
        || marks.hides(conv, textOf(m.serverId()))) {
        return true;
    }
    // Older history that was never cached here is covered by the clear as well.
    const auto mark = marks.markOf(conv);
    // Both times must be at least 1, so an unknown time of 0 hides nothing. With a mark at 1000, a
    // message sent at 1000 is hidden and one sent at 1001 is not.
    return mark && mark->lastSendTime() >= 1 && m.sendTime() >= 1
        && m.sendTime() <= mark->lastSendTime();
}

ClearedChatMarks MessageRepository::clearedMarks() const
{
    return m_cleared.snapshot();
}

QCoro::Task<bool> MessageRepository::saveOne(Message message)
{
    if (isCleared(message)) {
        co_return false;
    }
    QList<Message> batch;
    batch << std::move(message);
    // The upsert reports only how many rows were new, which is how a repeated push gives false.
    const int inserted = co_await m_dao.upsertMessages(std::move(batch));
    co_return inserted > 0;
}

void MessageRepository::notifyExternalChange()
{
    m_db.notifyExternalChange();
}

QCoro::Task<MessagePage> MessageRepository::loadPage(
    QString toContactId, int isGroup, int page, QString lastId)
{
    return plainTask(
        doLoadPage(std::move(toContactId), isGroup, page, std::move(lastId)), MessagePage {});
}

// Runs in a fixed order: remember the state, fetch, check every row, describe the page, store it,
// then judge the outcome from what the DAO reports.
OwnedTask<MessagePage> MessageRepository::doLoadPage(
    QString toContactId, int isGroup, int page, QString lastId)
{
    // Both counters are read before the request and compared after it, because the account or the
    // connection may change while it is awaited.
    const quint64 wipes = m_db.wipes();
    const quint64 epoch = m_pagingEpoch;
    // Copied because lastId is moved into the request, while the storing and the spent mark below
    // still need it.
    const QString askedBelow = lastId;
    const QList<QJsonObject> rows
        = co_await m_api.getMessageList(isGroup, toContactId, std::move(lastId), page);
    MessagePage result;
    if (m_db.wipes() != wipes) {
        // Asked for the account that has left since: its history is not the next account's.
        co_return result;
    }
    // All rows are checked before the first one is used, so a single foreign row among 20 leaves
    // the store as it was.
    for (const QJsonObject& row : rows) {
        if (!isOfConversation(row, toContactId, isGroup)) {
            // Another conversation's history: none of it is stored here, and it says nothing
            // of this conversation's stretches.
            log::warn(u"[消息]", u"历史页里有别的会话的消息，整页不用", log::clip(toContactId, 64));
            result.refused = true;
            noteAddedNothing(toContactId, askedBelow, epoch);
            co_return result;
        }
    }
    QList<Message> kept;
    kept.reserve(rows.size());
    // The page is one stretch of the server's history: every message it holds but the oldest
    // fills a gap that lay below it. The oldest (the first of equal send times, as sent).
    QStringList pageIds;
    std::optional<qint64> oldestServerId;
    bool oldestCleared = false;
    HistoryPageSpan span;
    // Starts at the lowest value so that the first row's time replaces it; an empty page keeps it.
    span.newestSendTime = std::numeric_limits<qint64>::min();
    for (const QJsonObject& row : rows) {
        Message m = Message::fromServerJson(row, toContactId);
        const QString msgId = m.msgId().value_or(QString());
        // Tested before the message may be moved away, since the result is needed for the oldest
        // message as well as for the filter.
        const bool cleared = isCleared(m);
        span.newestSendTime = std::max(span.newestSendTime, m.sendTime());
        if (m.serverId()) {
            span.serverIds << *m.serverId();
        }
        if (!msgId.isEmpty()) {
            pageIds << msgId;
            // The strict comparison keeps the first of equal times. Rows without a msg_id are
            // passed over, because the next page could not be asked for below them.
            if (result.oldestMsgId.isEmpty() || m.sendTime() < result.oldestSendTime) {
                result.oldestMsgId = msgId;
                result.oldestSendTime = m.sendTime();
                oldestServerId = m.serverId();
                oldestCleared = cleared;
            }
        }
        // A row without a type is not stored, but its ids and time have already been counted in
        // the span, as it still shows how far the page reaches.
        if (json::asText(row.value(u"type")).isEmpty()) {
            continue;
        }
        if (!cleared) {
            kept << std::move(m);
        }
    }
    // Counted now, because the list is moved into the DAO call below and the comparison afterwards
    // needs its size.
    const qsizetype offered = kept.size();
    // A full page from the server means older pages may follow, whatever was dropped here.
    result.hasMore = rows.size() >= kPageSize;
    span.conversationId = toContactId;
    span.oldestMsgId = result.oldestMsgId;
    pageIds.removeOne(result.oldestMsgId);
    span.aboveOldest = std::move(pageIds);
    span.askedBelow = askedBelow;
    // What the user cleared needs no gap: older history stays hidden with it.
    if (result.hasMore && !oldestCleared && !result.oldestMsgId.isEmpty()) {
        // This is a candidate; whether a gap was really recorded is read from the stored result
        // below.
        span.below = HistoryGap { toContactId, result.oldestMsgId, result.oldestSendTime };
    }
    const MessageDao::StoredPage stored
        = co_await m_dao.storePage(std::move(kept), std::move(span), oldestServerId);
    if (stored.refused) {
        log::warn(u"[消息]", u"历史页不在所问的消息之下，不用", log::clip(toContactId, 64));
        // Starts afresh so that hasMore and the oldest message, already filled in above, do not
        // leave with a refused page.
        result = MessagePage {};
        result.refused = true;
        noteAddedNothing(toContactId, askedBelow, epoch);
        co_return result;
    }
    result.added = stored.inserted;
    // With 20 rows offered and 15 inserted, 5 were stored before. When nothing was offered, 0 < 0
    // leaves this false.
    result.metStored = stored.inserted < offered;
    result.gapBelow = stored.gapBelow;
    if (stored.inserted == 0) {
        noteAddedNothing(toContactId, askedBelow, epoch);
    }
    if (result.gapBelow) {
        log::info(u"[消息]", u"历史页没有接上本地记录，记下缺口", log::clip(toContactId, 64));
    }
    co_return result;
}

// A row is refused only on what it states itself; missing fields count in its favour.
bool MessageRepository::isOfConversation(
    const QJsonObject& row, const QString& conversationId, int isGroup)
{
    // Only one-to-one chats and groups say whose a row is; nothing else is judged.
    if (isGroup != 0 && isGroup != 1) {
        return true;
    }
    const QString to = json::asText(row.value(u"toContactId"));
    if (to.isEmpty()) {
        return true; // nothing says otherwise
    }
    const QJsonValue kind = row.value(u"is_group");
    // Any kind other than 1 counts as one-to-one. A row with is_group 1 is refused when isGroup is
    // 0, while one without the field goes on to the id test.
    if (!kind.isUndefined() && !kind.isNull() && (json::asInt(kind, 0) == 1) != (isGroup == 1)) {
        return false;
    }
    if (isGroup == 1) {
        return to == conversationId;
    }
    // Between me and the peer, either way round.
    const Message m = Message::fromServerJson(row, conversationId);
    return to == conversationId || m.fromUserId() == conversationId
        || json::asText(row.value(u"toUser")) == conversationId;
}

void MessageRepository::noteAddedNothing(
    const QString& conversationId, const QString& below, quint64 epoch)
{
    // The newest page has no message to spend, so an empty id is passed over. An answer to a
    // request from before the last newConnection is dropped too, or it would block paging that has
    // just been renewed.
    if (!below.isEmpty() && epoch == m_pagingEpoch) {
        m_spent.insert(spentKey(conversationId, below));
    }
}

QString MessageRepository::spentKey(const QString& conversationId, const QString& below)
{
    return conversationId + u'\n' + below;
}

bool MessageRepository::isSpent(const QString& conversationId, const QString& below) const
{
    // loadPage does not look here itself, so a caller that pages by message id has to ask first.
    return !below.isEmpty() && m_spent.contains(spentKey(conversationId, below));
}

QStringList MessageRepository::spentBelow(const QString& conversationId) const
{
    QStringList out;
    // The line break belongs to the prefix: without it, conversation 12 would also match the keys
    // of conversation 123.
    const QString prefix = conversationId + u'\n';
    for (const QString& key : m_spent) {
        if (key.startsWith(prefix)) {
            out << key.mid(prefix.size());
        }
    }
    return out;
}

void MessageRepository::newConnection()
{
    // The epoch and the set change before the signal goes out, so a listener that pages at once
    // finds nothing spent, and late answers from the old connection no longer count.
    ++m_pagingEpoch;
    m_spent.clear();
    Q_EMIT pagingRenewed();
}

QCoro::Task<std::optional<HistoryGap>> MessageRepository::reachedGap(
    QString conversationId, qint64 oldestShown)
{
    // Built before the id is moved away in the next statement. The spent list lets the search go
    // past gaps that already gave nothing on this connection.
    QStringList spent = spentBelow(conversationId);
    return m_gaps.reachedBy(std::move(conversationId), oldestShown, std::move(spent));
}

QCoro::Task<std::optional<HistoryGap>> MessageRepository::newestGap(QString conversationId)
{
    QStringList spent = spentBelow(conversationId);
    // The lowest possible time stands for a view that has reached all the way back, so no gap is
    // left out for being too old.
    return m_gaps.reachedBy(
        std::move(conversationId), std::numeric_limits<qint64>::min(), std::move(spent));
}

QCoro::Task<bool> MessageRepository::fillReachedGap(
    QString conversationId, int isGroup, qint64 oldestShown)
{
    // If the page asked below this gap adds nothing, loadPage spends the gap's message, and the
    // next call moves on to another gap instead of repeating the request.
    const std::optional<HistoryGap> gap = co_await reachedGap(conversationId, oldestShown);
    if (!gap) {
        co_return false;
    }
    // The page below it fills it (or moves it below the page), in the page's transaction.
    co_await loadPage(conversationId, isGroup, 1, gap->beforeMsgId);
    // True means that a page was asked for, not that it brought messages; it may have been refused
    // or empty.
    co_return true;
}

QCoro::Task<MessagePage> MessageRepository::refreshNewest(QString toContactId, int isGroup)
{
    // Page 1 without a lastId is the newest page, so a refresh that brings nothing new spends no
    // message.
    return loadPage(std::move(toContactId), isGroup, 1);
}

QCoro::Task<> MessageRepository::reportRead(QString toContactId, QString fromUser, int isGroup)
{
    try {
        co_await m_api.setMsgIsRead(std::move(toContactId), isGroup, std::move(fromUser));
    } catch (const ApiException& e) {
        log::warn(u"[消息]", u"已读上报失败", e.message());
    }
}

// Gathers what undo and deleteMessage need: the local copy, if there is one, and the best ids to
// send. Ids the caller lacks are filled in from that copy.
QCoro::Task<MessageRepository::Target> MessageRepository::locate(
    QString conversationId, QString msgId, std::optional<qint64> serverId, QString clientId)
{
    // Arguments built before the await: temporaries inside a co_await expression are fragile
    // with GCC 12.
    std::optional<QString> byMsgId;
    if (!msgId.isEmpty()) {
        byMsgId = msgId;
    }
    std::optional<QString> byClientId;
    if (!clientId.isEmpty()) {
        byClientId = clientId;
    }
    Target t;
    t.local = co_await m_dao.findMessage(conversationId, serverId, byMsgId, byClientId);
    std::optional<qint64> sid = serverId;
    // The caller's server id comes first; the stored one only fills in for it.
    if (!sid && t.local) {
        sid = t.local->serverId();
    }
    t.msgId = msgId;
    if (t.msgId.isEmpty() && t.local) {
        t.msgId = t.local->msgId().value_or(QString());
    }
    // Either id proves that the server knows the message. A client id alone does not, and
    // deleteMessage then stays local.
    t.reachedServer = sid.has_value() || !t.msgId.isEmpty();
    // With server id 42 the id is "42". Without one, the local copy's client id is used, and the
    // caller's clientId only when no copy was found.
    if (sid) {
        t.id = QString::number(*sid);
    } else if (t.local) {
        t.id = t.local->clientId().value_or(QString());
    } else {
        t.id = clientId;
    }
    co_return t;
}

QCoro::Task<bool> MessageRepository::undo(
    QString conversationId, QString msgId, std::optional<qint64> serverId, QString clientId)
{
    const Target t = co_await locate(conversationId, msgId, serverId, clientId);
    if (t.id.isEmpty() && t.msgId.isEmpty()) {
        log::line(QStringLiteral("[消息] 撤回：这条既没有服务端 id 也没有 msg_id，跳过"));
        co_return false;
    }
    try {
        // The server goes first: if it refuses, the catch returns before the local row is marked,
        // so the message still shows as sent.
        co_await m_api.undoMessage(t.id, t.msgId);
    } catch (const ApiException& e) {
        log::warn(u"[消息]", u"撤回失败", e.message());
        co_return false;
    }
    // The server can recall a message that has no local copy; then there is no row to mark and the
    // answer is still true.
    if (t.local && t.local->localId()) {
        // The text stays stored for the re-edit link; the row shows only the recall notice.
        co_await m_dao.markRecalled(*t.local->localId(), t.local->content());
    }
    co_return true;
}

QCoro::Task<> MessageRepository::deleteMessage(
    QString conversationId, QString msgId, std::optional<qint64> serverId, QString clientId)
{
    const Target t = co_await locate(conversationId, msgId, serverId, clientId);
    if (!t.reachedServer) {
        if (t.local && t.local->localId()) {
            // Never reached the server: there is nothing to delete there.
            co_await m_dao.deleteMessage(*t.local->localId());
            co_return;
        }
        log::line(QStringLiteral("[消息] 删除：这条既没有服务端 id 也没有 msg_id，跳过"));
        co_return;
    }
    // The row is removed only after this call succeeds. Rethrowing leaves it in place and tells
    // the caller, unlike undo, which answers false.
    try {
        co_await m_api.delMessage(t.id, t.msgId);
    } catch (const ApiException& e) {
        log::warn(u"[消息]", u"删除失败", e.message());
        throw;
    }
    if (t.local && t.local->localId()) {
        co_await m_dao.deleteMessage(*t.local->localId());
    }
}

QCoro::Task<> MessageRepository::applyUndo(std::optional<QString> content, QString conversationId,
    QString msgId, std::optional<qint64> serverId)
{
    const std::optional<Message> local = co_await find(conversationId, msgId, serverId);
    // A recall for a message that was never stored here is only logged; no row is created for it.
    if (!local || !local->localId()) {
        log::line(QStringLiteral("[消息] 撤回了一条本地没有的消息（") + orNull(textOf(serverId))
            + QStringLiteral(" / ") + orNull(msgId) + QStringLiteral("）"));
        co_return;
    }
    // A recall without content keeps the stored text.
    co_await m_dao.markRecalled(*local->localId(), content.value_or(local->content()));
}

QCoro::Task<bool> MessageRepository::settleCallRecord(
    QString conversationId, QString msgId, QString content)
{
    return plainTask(
        doSettleCallRecord(std::move(conversationId), std::move(msgId), std::move(content)), false);
}

// Finds the call's record by msg_id alone and rewrites its text in place.
OwnedTask<bool> MessageRepository::doSettleCallRecord(
    QString conversationId, QString msgId, QString content)
{
    if (msgId.isEmpty() || content.isEmpty()) {
        co_return false;
    }
    const std::optional<Message> local = co_await find(conversationId, msgId);
    // Only a call record that is not recalled may change, so a late text cannot overwrite a
    // recalled row. Equal content ends here without a write, which makes a repeated call harmless.
    if (!local || !local->localId() || local->type() != u"webrtc" || local->isUndo() != 0
        || local->content() == content) {
        co_return false;
    }
    // The patch carries the content and sets no other field.
    DbMessagesCompanion patch;
    patch.content = content;
    co_await m_dao.patchMessage(*local->localId(), std::move(patch));
    co_return true;
}

QCoro::Task<> MessageRepository::forward(QString msgId, QStringList userIds)
{
    // The API takes the receivers first and the message second, the reverse of this method's
    // order.
    return m_api.forwardMessage(std::move(userIds), std::move(msgId));
}

QCoro::Task<> MessageRepository::deleteFor(QString conversationId)
{
    return m_dao.deleteMessages(std::move(conversationId));
}

QCoro::Task<QList<Message>> MessageRepository::mentioning(QString conversationId, QString me)
{
    return m_dao.messagesMentioning(std::move(conversationId), std::move(me));
}

QCoro::Task<QStringList> MessageRepository::unreadSenders(QString conversationId, QString me)
{
    return m_dao.unreadSenders(std::move(conversationId), std::move(me));
}

} // namespace vt
