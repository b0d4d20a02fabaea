#include "domain/chat_sync/chat_sync_service.h"

#include "core/net/api_exception.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/log_excerpt.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "core/ws/ws_service.h"
#include "data/api/auth_api.h"
#include "data/db/app_database.h"
#include "data/repo/contact_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/hidden_conversations_notifier.h"
#include "data/store/session_store.h"
#include "domain/chat_repo/conversation_repository.h"
#include "domain/chat_sync/message_notifier.h"
#include "domain/chat_sync/peer_presence_hooks.h"

#include <QPointer>

#include <QCoroFuture>

#include <algorithm>

namespace vt {

namespace {

using Kind = IncomingOutcome::Kind;

std::optional<qint64> serverIdOf(const QJsonValue& value)
{
    const qint64 id = json::asInt(value);
    return id == 0 ? std::nullopt : std::optional<qint64>(id);
}

} // namespace

ChatSyncService::ChatSyncService(ServiceContainer& container)
    : m_container(container)
    , m_ws(container.get<WsService>())
    , m_conversations(container.get<ConversationRepository>())
    , m_messages(container.get<MessageRepository>())
    , m_contacts(container.get<ContactRepository>())
    , m_auth(container.get<AuthApi>())
    , m_notifier(container.get<MessageNotifier>())
    , m_session(container.get<SessionStore>())
    , m_hidden(container.get<HiddenConversationsNotifier>())
    , m_db(container.get<AppDatabase>())
    , m_clock(container.get<Clock>())
{
}

ChatSyncService::~ChatSyncService()
{
    // Handlers still waiting for their batch end without touching the service.
    Result gone;
    gone.aborted = true;
    for (const Batch& b : std::exchange(m_inFlight, {})) {
        for (const auto& slot : b.waiting) {
            resolve(slot, gone);
        }
    }
    for (const Pending& p : std::exchange(m_queue, {})) {
        resolve(p.slot, gone);
    }
}

QString ChatSyncService::me() const
{
    return m_session.userId();
}

void ChatSyncService::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    QPointer<ChatSyncService> self(this);
    const auto bind = [self](QCoro::Task<> (ChatSyncService::*handler)(const WsEvent&)) {
        return [self, handler](const WsEvent& event) -> QCoro::Task<> {
            if (self) {
                co_await (self->*handler)(event);
            }
        };
    };
    const auto message = bind(&ChatSyncService::onMessage);
    m_ws.router().registerAll({
        { QStringLiteral("simple"), message },
        { QStringLiteral("group"), message },
        { QStringLiteral("isOnline"), bind(&ChatSyncService::onOnline) },
        { QStringLiteral("setChatTop"), bind(&ChatSyncService::onSetChatTop) },
        { QStringLiteral("setIsNotice"), bind(&ChatSyncService::onSetIsNotice) },
        { QStringLiteral("undoMessage"), bind(&ChatSyncService::onUndo) },
        { QStringLiteral("appendContact"), bind(&ChatSyncService::onAppendContact) },
        { QStringLiteral("addGroup"), bind(&ChatSyncService::onAddGroup) },
        { QStringLiteral("editGroupName"), bind(&ChatSyncService::onEditGroupName) },
        { QStringLiteral("removeGroup"), bind(&ChatSyncService::onRemoveGroup) },
        { QStringLiteral("removeUser"), bind(&ChatSyncService::onRemoveUser) },
    });
    onStatusChanged(m_ws.status());
    connect(&m_ws, &WsService::statusChanged, this, &ChatSyncService::onStatusChanged);
    connect(&m_db, &AppDatabase::recovered, this, &ChatSyncService::onDatabaseRecovered);
}

void ChatSyncService::onStatusChanged(WsStatus status)
{
    const bool edge = status == WsStatus::connected && m_lastStatus != WsStatus::connected;
    m_lastStatus = status;
    if (edge) {
        ++m_connection;
        catchUpIfLive();
    }
}

void ChatSyncService::catchUpIfLive()
{
    // The live status: a stopped service reports no status change of its own.
    if (m_ws.status() != WsStatus::connected || !m_session.signedIn()) {
        return;
    }
    const QString key = QString::number(m_connection) + u'/' + me();
    if (key == m_caughtUpFor) {
        return; // this edge has its catch-up already
    }
    m_caughtUpFor = key;
    spawn(this, catchUp(), QStringLiteral("[聊天]"), QStringLiteral("补齐失败"));
}

void ChatSyncService::onDatabaseRecovered()
{
    // The fresh file is empty: fill it again now. Offline, the next connection catches up.
    if (m_ws.status() == WsStatus::connected && m_session.signedIn()) {
        log::warn(u"[聊天]", u"本地数据库已重建，重新从服务器同步");
        spawn(this, catchUp(), QStringLiteral("[聊天]"), QStringLiteral("补齐失败"));
    }
}

// --- Incoming messages ---------------------------------------------------------------------

QCoro::Task<> ChatSyncService::onMessage(const WsEvent& event)
{
    co_await handleIncoming(event, true);
}

QCoro::Task<bool> ChatSyncService::handleIncoming(WsEvent event, bool alert)
{
    if (event.data().isEmpty()) {
        log::line(QStringLiteral("[聊天] ") + log::clip(event.type, 32)
            + QStringLiteral(" 事件没有 data 字段，已跳过"));
        co_return false;
    }
    const QString me = this->me();
    const QString conversationId = Message::conversationIdFor(event.data(), me);
    if (conversationId.isEmpty()) {
        // Type and size only: the frame carries the message text.
        log::line(QStringLiteral("[聊天] 消息没有归属会话，已跳过：")
            + log::clip(json::asText(event.data().value(u"type"), QStringLiteral("text")), 32)
            + QStringLiteral("，%1 个字段").arg(event.data().size()));
        co_return false;
    }
    IncomingItem item;
    item.message = Message::fromServerJson(event.data(), conversationId);
    item.contactInfo = json::asMap(event.data().value(u"contactInfo"));
    item.me = me;
    item.cleared = m_messages.isCleared(item.message);
    const Message message = item.message;

    auto slot = std::make_shared<Slot>();
    m_queue.append(Pending { std::move(item), slot });
    if (!m_draining) {
        auto task = drain();
    } else if (m_queue.size() >= kMaxBatch) {
        // A full batch goes to the worker now: while this thread is still reading a burst of
        // frames, the worker stores the ones before instead of waiting for it to finish. The
        // worker runs batches in order and the drain answers them in order.
        submitBatch();
    }
    QPointer<ChatSyncService> self(this);
    SlotAwaiter answer { slot }; // named: GCC 12 destroys an awaiter temporary twice
    const Result result = co_await answer;
    if (result.aborted || !self) {
        co_return false;
    }

    switch (result.kind) {
    case Kind::duplicate:
        log::line(QStringLiteral("[聊天] 重复推送，让界面重读一遍：")
            + json::asText(event.data().value(u"id")) + QStringLiteral(" / ")
            + json::asText(event.data().value(u"msg_id")));
        m_messages.notifyExternalChange();
        co_return false;
    case Kind::skipped:
        co_return false;
    case Kind::cleared:
        // Hidden by the user's clear: no preview, no count, no alert.
        co_return true;
    case Kind::deferred: // answered by storeOne
    case Kind::inserted:
        break;
    }
    if (!result.conversation) {
        // Merged into a stored row (counted when it was first stored), or a system notice.
        if (conversationId == u"system" && result.kind == Kind::inserted && alert) {
            std::optional<Conversation> none;
            const AppSetting setting = m_session.state().setting;
            co_await m_notifier.onIncoming(std::move(none), message, me, setting);
        }
        co_return true;
    }
    if (m_hidden.contains(conversationId)) {
        co_await m_hidden.show(conversationId);
        if (!self) {
            co_return true;
        }
    }
    if (log::lcChat().isInfoEnabled()) {
        log::line(QStringLiteral("[聊天] ") + conversationId + QStringLiteral(" 收到 ")
            + log::clip(json::asText(event.data().value(u"type"), QStringLiteral("text")), 32)
            + QStringLiteral(" 消息"));
    }
    if (alert) {
        co_await m_notifier.onIncoming(result.conversation, message, me, m_session.state().setting);
    }
    co_return true;
}

void ChatSyncService::resolve(const std::shared_ptr<Slot>& slot, Result result)
{
    slot->result = std::move(result);
    slot->done = true;
    if (const auto waiter = std::exchange(slot->waiter, nullptr)) {
        waiter.resume();
    }
}

void ChatSyncService::submitBatch()
{
    Batch batch;
    const qsizetype n = std::min(m_queue.size(), kMaxBatch);
    batch.waiting.reserve(n);
    batch.items = std::make_shared<QList<IncomingItem>>();
    batch.items->reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        batch.waiting << m_queue[i].slot;
        batch.items->append(std::move(m_queue[i].item));
    }
    m_queue.remove(0, n);
    const qint64 now = m_clock.nowMs();
    auto cache = m_ingestCache;
    auto items = batch.items;
    // The worker runs batches in order; each is one transaction.
    auto future = m_db.submit([items, cache, now](SqlConnection& c) {
        try {
            return c.transaction([&] { return ingestIncomingOn(c, *items, now, cache.get()); });
        } catch (...) {
            *cache = IncomingIngestCache(); // it saw rows that were rolled back
            throw;
        }
    });
    batch.stored = future.then([](const AppDatabase::Outcome<QList<IncomingOutcome>>& out) {
        return AppDatabaseOutcome { out.value.value_or(QList<IncomingOutcome>()), out.error };
    });
    m_inFlight.append(std::move(batch));
}

QCoro::Task<> ChatSyncService::drain()
{
    m_draining = true;
    QPointer<ChatSyncService> self(this);
    // Shared by the batches of this run only, so it never outlives a burst.
    m_ingestCache = std::make_shared<IncomingIngestCache>();
    while (!m_queue.isEmpty() || !m_inFlight.isEmpty()) {
        // Two batches on the worker: it starts the next one while this thread answers the
        // last, and frames read meanwhile wait in the queue.
        while (m_inFlight.size() < 2 && !m_queue.isEmpty()) {
            submitBatch();
        }
        QFuture<AppDatabaseOutcome> stored = m_inFlight.constFirst().stored;
        const AppDatabaseOutcome answer = co_await stored;
        if (!self) {
            co_return; // the destructor has answered the batch
        }
        const Batch batch = m_inFlight.takeFirst();
        if (!m_queue.isEmpty()) {
            submitBatch();
        }
        QList<IncomingOutcome> outcomes = answer.outcomes;
        if (answer.error) {
            try {
                std::rethrow_exception(answer.error);
            } catch (const std::exception& e) {
                log::warn(u"[聊天]", u"收到的消息存不进数据库", QString::fromUtf8(e.what()));
            } catch (...) {
            }
        }
        // Messages that the full upsert must see go one by one, in order. A copy of one of
        // them in a later batch is deferred as well, so it meets the stored row here.
        for (qsizetype i = 0; i < outcomes.size() && self; ++i) {
            if (outcomes[i].kind != Kind::deferred) {
                continue;
            }
            try {
                const Result r = co_await storeOne((*batch.items)[i]);
                if (!self) {
                    co_return;
                }
                outcomes[i].kind = r.kind;
                outcomes[i].conversation = r.conversation;
            } catch (const std::exception& e) {
                if (!self) {
                    co_return;
                }
                log::warn(u"[聊天]", u"收到的消息存不进数据库", QString::fromUtf8(e.what()));
                outcomes[i].kind = Kind::skipped;
            }
        }
        for (qsizetype i = 0; i < batch.waiting.size(); ++i) {
            Result r;
            if (i < outcomes.size()) {
                r.kind = outcomes[i].kind;
                r.conversation = std::move(outcomes[i].conversation);
            }
            resolve(batch.waiting[i], std::move(r));
            if (!self) {
                co_return;
            }
        }
    }
    m_ingestCache.reset();
    m_draining = false;
}

QCoro::Task<ChatSyncService::Result> ChatSyncService::storeOne(IncomingItem item)
{
    // The written steps, for messages that may merge with a stored row of their own.
    const Message& m = item.message;
    const QString id = m.conversationId();
    Result r;
    if (co_await m_messages.has(id, m.msgId().value_or(QString()), m.serverId())) {
        r.kind = Kind::duplicate;
        co_return r;
    }
    if (!co_await m_messages.saveOne(m)) {
        r.kind = Kind::inserted; // merged into a stored row: stored, not counted again
        co_return r;
    }
    r.kind = Kind::inserted;
    if (id == u"system") {
        co_return r;
    }
    if (!item.contactInfo.isEmpty()) {
        co_await m_conversations.ensureFromContactInfo(item.contactInfo);
    }
    r.conversation = co_await m_conversations.applyIncomingMessage(m, item.me);
    co_return r;
}

// --- Catch-up ------------------------------------------------------------------------------

QCoro::Task<> ChatSyncService::catchUp()
{
    QPointer<ChatSyncService> self(this);
    try {
        co_await m_conversations.syncFromServer();
    } catch (const ApiException& e) {
        log::warn(u"[聊天]", u"会话同步失败：", e.message());
    }
    if (!self) {
        co_return;
    }
    co_await m_contacts.syncFromServer();
    if (!self) {
        co_return;
    }
    co_await syncMissedMessages();
}

QCoro::Task<> ChatSyncService::syncMissedMessages()
{
    if (m_busy) {
        m_passRequested = true;
        co_return;
    }
    m_busy = true;
    QPointer<ChatSyncService> self(this);
    try {
        do {
            m_passRequested = false;
            co_await missedPass();
            if (!self) {
                co_return;
            }
        } while (m_passRequested);
    } catch (...) {
        if (self) {
            m_busy = false;
            m_passRequested = false;
        }
        throw;
    }
    m_busy = false;
    Q_EMIT missedMessagesSynced();
}

QCoro::Task<> ChatSyncService::missedPass()
{
    QPointer<ChatSyncService> self(this);
    // Only the rows with unread messages: the whole list can be tens of thousands of rows.
    const QList<Conversation> unread = co_await m_conversations.withUnread();
    for (const Conversation& c : unread) {
        if (!self) {
            co_return;
        }
        if (c.unread() < 1 || c.isGroup() == 2 || c.id() == u"system") {
            continue;
        }
        // The newest page, and older ones while the unread count says messages lie beyond:
        // those were pushed while the connection was down.
        const qint64 needed
            = (c.unread() + MessageRepository::kPageSize - 1) / MessageRepository::kPageSize;
        const int pages = int(std::clamp<qint64>(needed, 1, kMaxCatchUpPages));
        for (int page = 1; page <= pages; ++page) {
            try {
                const MessagePage result
                    = co_await m_messages.loadPage(c.id(), int(c.isGroup()), page);
                if (!self) {
                    co_return;
                }
                if (!result.hasMore) {
                    break;
                }
            } catch (const ApiException& e) {
                log::warn(QStringLiteral("[聊天]"),
                    QStringLiteral("补会话 ") + c.id() + QStringLiteral(" 的最新消息失败："),
                    e.message());
                break;
            }
        }
    }
}

// --- Other events --------------------------------------------------------------------------

QCoro::Task<> ChatSyncService::onOnline(const WsEvent& event)
{
    QString id = json::asText(event.data().value(u"id"));
    if (id.isEmpty()) {
        id = json::asText(event.top(QStringLiteral("id")));
    }
    if (id.isEmpty()) {
        co_return;
    }
    const qint64 online = json::asBool(event.data().value(u"is_online")) ? 1 : 0;
    QPointer<ChatSyncService> self(this);
    co_await m_conversations.setOnline(id, online);
    co_await m_contacts.setOnline(id, online);
    if (!self || !m_container.has<PeerPresenceHooks>()) {
        co_return; // no call subsystem yet: the rows are all there is
    }
    PeerPresenceHooks& calls = m_container.get<PeerPresenceHooks>();
    if (online) {
        co_await calls.peerOnline(id);
    } else {
        co_await calls.peerOffline(id);
    }
}

QCoro::Task<> ChatSyncService::onSetChatTop(const WsEvent& event)
{
    const QString id = json::asText(event.data().value(u"id"));
    if (id.isEmpty()) {
        co_return;
    }
    ConversationRepository::ServerPatch patch;
    patch.isTop = json::asInt(event.data().value(u"is_top"), 0);
    co_await m_conversations.applyServerPatch(id, patch);
}

QCoro::Task<> ChatSyncService::onSetIsNotice(const WsEvent& event)
{
    const QString id = json::asText(event.data().value(u"id"));
    if (id.isEmpty()) {
        co_return;
    }
    ConversationRepository::ServerPatch patch;
    patch.isNotice = json::asInt(event.data().value(u"is_notice"), 1);
    co_await m_conversations.applyServerPatch(id, patch);
}

QCoro::Task<> ChatSyncService::onUndo(const WsEvent& event)
{
    const QString conversationId = Message::conversationIdFor(event.data(), me());
    if (conversationId.isEmpty()) {
        log::line(QStringLiteral("[聊天] 撤回通知没有归属会话，已跳过"));
        co_return;
    }
    const std::optional<qint64> serverId = serverIdOf(event.data().value(u"id"));
    const QString msgId = json::asText(event.data().value(u"msg_id"));
    QPointer<ChatSyncService> self(this);
    // A recalled message never shows its original content: whatever the event carries, the
    // stored copy is blanked, and the conversation row moves its preview on.
    std::optional<QString> noContent;
    co_await m_messages.applyUndo(std::move(noContent), conversationId, msgId, serverId);
    if (!self) {
        co_return;
    }
    log::line(QStringLiteral("[聊天] 收到撤回通知：") + conversationId);
}

QCoro::Task<> ChatSyncService::onAppendContact(const WsEvent& event)
{
    if (event.data().isEmpty()) {
        co_return;
    }
    QPointer<ChatSyncService> self(this);
    co_await m_contacts.upsertFromServer(event.data());
    if (self) {
        co_await m_conversations.ensureFromContactInfo(event.data());
    }
}

QCoro::Task<> ChatSyncService::onAddGroup(const WsEvent& event)
{
    QJsonObject group = event.data();
    group.insert(QStringLiteral("is_group"), json::asInt(event.data().value(u"is_group"), 1));
    const QString id = json::asText(group.value(u"id"));
    QPointer<ChatSyncService> self(this);
    co_await m_contacts.upsertFromServer(group);
    if (!self || id.isEmpty()) {
        co_return;
    }
    co_await m_conversations.upsert(Conversation::fromServerJson(group));
    if (self) {
        co_await bindGroupClient(id);
    }
}

QCoro::Task<> ChatSyncService::onEditGroupName(const WsEvent& event)
{
    const QString id = json::asText(event.data().value(u"id"));
    const QString name = json::asText(event.data().value(u"displayName"));
    if (id.isEmpty() || name.isEmpty()) {
        co_return;
    }
    QPointer<ChatSyncService> self(this);
    co_await m_contacts.rename(id, name);
    if (!self) {
        co_return;
    }
    ConversationRepository::ServerPatch patch;
    patch.displayName = name;
    co_await m_conversations.applyServerPatch(id, patch);
}

QCoro::Task<> ChatSyncService::onRemoveGroup(const WsEvent& event)
{
    QString id = json::asText(event.data().value(u"group_id"));
    if (id.isEmpty()) {
        id = json::asText(event.data().value(u"id"));
    }
    if (!id.isEmpty()) {
        co_await removeGroupLocally(id);
    }
}

QCoro::Task<> ChatSyncService::onRemoveUser(const WsEvent& event)
{
    const QString userId = json::asText(event.data().value(u"user_id"));
    const QString groupId = json::asText(event.data().value(u"group_id"));
    const QString me = this->me();
    if (me.isEmpty() || userId != me || groupId.isEmpty()) {
        co_return; // another member left: nothing of mine changes
    }
    QPointer<ChatSyncService> self(this);
    co_await removeGroupLocally(groupId);
    if (self) {
        log::line(QStringLiteral("[通讯录] 已被移出群聊：") + groupId);
    }
}

QCoro::Task<> ChatSyncService::removeGroupLocally(QString groupId)
{
    QPointer<ChatSyncService> self(this);
    co_await m_contacts.remove(groupId);
    if (self) {
        co_await m_conversations.removeLocal(groupId);
    }
}

// --- Groups and sign-out ---------------------------------------------------------------------

QCoro::Task<> ChatSyncService::bindGroupClient(QString groupId)
{
    if (groupId.isEmpty()) {
        co_return;
    }
    const QString clientId = m_ws.clientId().value_or(QString());
    if (clientId.isEmpty()) {
        log::line(
            QStringLiteral("[通讯录] 还没有 client_id，跳过 bindGroup（下次连上时会重新对齐）"));
        co_return;
    }
    try {
        co_await m_auth.bindGroup(clientId, groupId);
    } catch (const ApiException& e) {
        log::warn(u"[通讯录]", u"bindGroup 失败：", e.message());
    }
}

QCoro::Task<> ChatSyncService::onLoggedOut()
{
    m_caughtUpFor.clear();
    co_await m_contacts.clear();
}

} // namespace vt
