/*
 * Applies pushed events to the local repositories: a handler reads ids and flags from the event's
 * JSON, stops early when a required one is missing, then awaits its writes one after another. This
 * object may be destroyed while a write is suspended, so handlers that use members after an await
 * hold a QPointer and check it first. Both kinds of group removal share one helper, and a new
 * group is stored before the connection is bound to it. Events arrive by reference, so the caller
 * must keep one alive until the handler's task ends.
 */
#include "domain/chat_sync/chat_event_handlers.h"

#include "core/net/api_exception.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/ws/ws_service.h"
#include "data/api/auth_api.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/session_store.h"
#include "domain/chat_sync/peer_presence_hooks.h"

#include <QPointer>

namespace vt {

namespace {

// Zero means no server id: 0 gives nullopt, 57 gives 57.
std::optional<qint64> serverIdOf(const QJsonValue& value)
{
    const qint64 id = json::asInt(value);
    return id == 0 ? std::nullopt : std::optional<qint64>(id);
}

} // namespace

ChatEventHandlers::ChatEventHandlers(Services services, QObject* parent)
    : QObject(parent)
    , m_ws(services.ws)
    , m_session(services.session)
    , m_conversations(services.conversations)
    , m_contacts(services.contacts)
    , m_messages(services.messages)
    , m_auth(services.auth)
    , m_presence(std::move(services.presence))
{
}

QCoro::Task<> ChatEventHandlers::onOnline(const WsEvent& event)
{
    // The id in the event's data wins; the top-level one is read only when that is empty.
    QString id = json::asText(event.data().value(u"id"));
    if (id.isEmpty()) {
        id = json::asText(event.top(QStringLiteral("id")));
    }
    if (id.isEmpty()) {
        co_return;
    }
    const qint64 online = json::asBool(event.data().value(u"is_online")) ? 1 : 0;
    QPointer<ChatEventHandlers> self(this);
    co_await m_conversations.setOnline(id, online);
    if (!self) {
        co_return; // signed out or shut down meanwhile: the repositories went with it
    }
    co_await m_contacts.setOnline(id, online);
    // Checked again because the second await may also have outlived this object; m_presence is a
    // member, and calling an empty std::function would throw.
    PeerPresenceHooks* calls = self && m_presence ? m_presence() : nullptr;
    if (!calls) {
        co_return; // no call subsystem yet: the rows are all there is
    }
    if (online) {
        co_await calls->peerOnline(id);
    } else {
        co_await calls->peerOffline(id);
    }
}

QCoro::Task<> ChatEventHandlers::onSetChatTop(const WsEvent& event)
{
    const QString id = json::asText(event.data().value(u"id"));
    if (id.isEmpty()) {
        co_return;
    }
    ConversationRepository::ServerPatch patch;
    // A missing flag reads as 0 here, while the notice flag in onSetIsNotice falls back to 1.
    patch.isTop = json::asInt(event.data().value(u"is_top"), 0);
    co_await m_conversations.applyServerPatch(id, patch);
}

QCoro::Task<> ChatEventHandlers::onSetIsNotice(const WsEvent& event)
{
    const QString id = json::asText(event.data().value(u"id"));
    if (id.isEmpty()) {
        co_return;
    }
    ConversationRepository::ServerPatch patch;
    patch.isNotice = json::asInt(event.data().value(u"is_notice"), 1);
    co_await m_conversations.applyServerPatch(id, patch);
}

QCoro::Task<> ChatEventHandlers::onUndo(const WsEvent& event)
{
    // The conversation is worked out relative to the signed-in user, so this must run while the
    // session still holds that user's id.
    const QString conversationId = Message::conversationIdFor(event.data(), m_session.userId());
    if (conversationId.isEmpty()) {
        log::line(QStringLiteral("[聊天] 撤回通知没有归属会话，已跳过"));
        co_return;
    }
    const std::optional<qint64> serverId = serverIdOf(event.data().value(u"id"));
    const QString msgId = json::asText(event.data().value(u"msg_id"));
    QPointer<ChatEventHandlers> self(this);
    // The text the event carries replaces the stored one (it is what the re-edit link gives
    // back); the row shows only the recall notice, and the conversation row moves its preview
    // on.
    const QString text = json::asText(event.data().value(u"content"));
    std::optional<QString> content;
    // An event without text passes nullopt rather than an empty string, which keeps "no text sent"
    // distinct from "text is empty".
    if (!text.isEmpty()) {
        content = text;
    }
    co_await m_messages.applyUndo(std::move(content), conversationId, msgId, serverId);
    if (!self) {
        co_return;
    }
    log::line(QStringLiteral("[聊天] 收到撤回通知：") + conversationId);
}

QCoro::Task<> ChatEventHandlers::onAppendContact(const WsEvent& event)
{
    if (event.data().isEmpty()) {
        co_return;
    }
    QPointer<ChatEventHandlers> self(this);
    co_await m_contacts.upsertFromServer(event.data());
    if (self) {
        // Reads the event again after a suspension, which is why it must outlive the first write.
        co_await m_conversations.ensureFromContactInfo(event.data());
    }
}

QCoro::Task<> ChatEventHandlers::onAddGroup(const WsEvent& event)
{
    QJsonObject group = event.data();
    // An event that leaves out "is_group" is treated as 1, and both the contact and the
    // conversation below are built from this completed copy.
    group.insert(QStringLiteral("is_group"), json::asInt(event.data().value(u"is_group"), 1));
    const QString id = json::asText(group.value(u"id"));
    QPointer<ChatEventHandlers> self(this);
    co_await m_contacts.upsertFromServer(group);
    if (!self || id.isEmpty()) {
        co_return;
    }
    co_await m_conversations.upsert(Conversation::fromServerJson(group));
    // Binding comes last, so a bind that is skipped or refused by the server leaves the stored
    // group in place.
    if (self) {
        co_await bindGroupClient(id);
    }
}

QCoro::Task<> ChatEventHandlers::onEditGroupName(const WsEvent& event)
{
    const QString id = json::asText(event.data().value(u"id"));
    const QString name = json::asText(event.data().value(u"displayName"));
    // An empty name is ignored, so a rename cannot blank the stored one.
    if (id.isEmpty() || name.isEmpty()) {
        co_return;
    }
    QPointer<ChatEventHandlers> self(this);
    co_await m_contacts.rename(id, name);
    if (!self) {
        co_return;
    }
    ConversationRepository::ServerPatch patch;
    patch.displayName = name;
    co_await m_conversations.applyServerPatch(id, patch);
}

QCoro::Task<> ChatEventHandlers::onRemoveGroup(const WsEvent& event)
{
    QString id = json::asText(event.data().value(u"group_id"));
    if (id.isEmpty()) {
        // "id" is used only when "group_id" is empty: with group_id "7" and id "9", group 7 is
        // removed.
        id = json::asText(event.data().value(u"id"));
    }
    if (!id.isEmpty()) {
        co_await removeGroupLocally(id);
    }
}

QCoro::Task<> ChatEventHandlers::onRemoveUser(const WsEvent& event)
{
    const QString userId = json::asText(event.data().value(u"user_id"));
    const QString groupId = json::asText(event.data().value(u"group_id"));
    const QString me = m_session.userId();
    // The check on me matters when nobody is signed in: an event without "user_id" would otherwise
    // match, as both ids would be empty.
    if (me.isEmpty() || userId != me || groupId.isEmpty()) {
        co_return; // another member left: nothing of mine changes
    }
    QPointer<ChatEventHandlers> self(this);
    co_await removeGroupLocally(groupId);
    if (self) {
        log::line(QStringLiteral("[通讯录] 已被移出群聊：") + groupId);
    }
}

// The id is taken by value so the coroutine owns it across its awaits. The contact goes first, and
// the conversation follows only if this object still exists.
QCoro::Task<> ChatEventHandlers::removeGroupLocally(QString groupId)
{
    QPointer<ChatEventHandlers> self(this);
    co_await m_contacts.remove(groupId);
    if (self) {
        co_await m_conversations.removeLocal(groupId);
    }
}

QCoro::Task<> ChatEventHandlers::bindGroupClient(QString groupId)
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
    // Only ApiException is absorbed here; any other exception travels on to whoever awaits the
    // task.
    try {
        co_await m_auth.bindGroup(clientId, groupId);
    } catch (const ApiException& e) {
        log::warn(u"[通讯录]", u"bindGroup 失败：", e.message());
    }
}

} // namespace vt
