/*
 * Ties the conversation store, the session, the websocket and the row menu to one list page. The
 * constructor reads the current state once and then follows change signals: the store reaches the
 * model through followList, the session through followSession. User actions go the other way, as
 * coroutines that call the services, and the rows change when the store reports back. Pin, mute
 * and delete share m_posting, so one of them under way holds off the other two for that
 * conversation.
 */
#include "features/conversations/conversation_list_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/platform/system_health_notifier.h"
#include "core/router/router.h"
#include "core/ui/after_frame.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "core/ws/ws_service.h"
#include "data/repo/conversation_repository.h"
#include "data/store/hidden_conversations_notifier.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/session_store.h"
#include "domain/chat_repo/visible_conversations.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "features/conversations/conversation_list_model.h"

namespace vt {

namespace {

const QString kTag = QStringLiteral("[会话]");

// A row's action is the user's: once under way it ends even when the list goes meanwhile.
QCoro::Task<> markUnreadEverywhere(
    ConversationRepository& conversations, ManualUnreadNotifier& marks, QString id)
{
    // The mark in the notifier follows the repository call, so a call that throws leaves it
    // unmade.
    co_await conversations.markUnread(id);
    co_await marks.mark(id);
}

// Takes no pointer to the controller: the question, options and id are held by value, and the two
// services are references that must outlive the open question.
QCoro::Task<> removeIfConfirmed(Dialogs& dialogs, ConversationRepository& conversations,
    QPointer<QQuickItem> context, QString question, ConfirmOptions options, QString id, int isGroup)
{
    // Named first: GCC 12 mishandles converted temporaries inside a co_await expression.
    QQuickItem* over = context;
    // The item is read from the guarded pointer once, before the question opens, and is not
    // touched after the await.
    const bool confirmed = co_await dialogs.showZavixConfirm(over, question, std::move(options));
    if (confirmed) {
        co_await conversations.remove(id, isGroup);
    }
}

} // namespace

ConversationListController::ConversationListController(
    ConversationListServices services, OpenCallback onOpen, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_onOpen(std::move(onOpen))
    , m_model(new ConversationListModel(services.i18n, services.clock, this))
{
    GroupCallPresenceTracker& calls = m_services.groupCalls;
    // The tracker is held through a QPointer: once it is destroyed, the lookup answers false for
    // each row instead of reaching a dead object.
    m_model->setLiveCallLookup([tracker = QPointer<GroupCallPresenceTracker>(&calls)](
                                   const QString& id) { return tracker && tracker->liveIn(id); });
    // Marks, session and list are read once by hand, because the signals connected below report
    // only later changes. The list comes last, so its first rows already find the marks and the
    // presence flag in place.
    m_model->setManualUnread(m_services.manualUnread.ids());
    followSession();
    followList();

    connect(&m_services.visible, &VisibleConversations::changed, this,
        &ConversationListController::followList);
    connect(&m_services.manualUnread, &ConversationIdSet::changed, this,
        [this] { m_model->setManualUnread(m_services.manualUnread.ids()); });
    connect(&calls, &GroupCallPresenceTracker::changed, m_model,
        &ConversationListModel::liveCallsChanged);
    connect(&m_services.ws, &WsService::statusChanged, this,
        &ConversationListController::connectionChanged);
    connect(&m_services.session, &SessionStore::stateChanged, this,
        &ConversationListController::followSession);
    connect(&m_services.i18n, &AppI18n::changed, m_model, &ConversationListModel::retranslate);
}

ConversationListController::~ConversationListController() = default;

// Reduces the store to one state, where loading wins over an error and an error over the rows. The
// model is touched only in the last case, so it keeps its earlier rows through a reload or a
// failure.
void ConversationListController::followList()
{
    const VisibleConversations& visible = m_services.visible;
    ListState state = ListState::Rows;
    if (visible.loading()) {
        state = ListState::Loading;
    } else if (!visible.error().isEmpty()) {
        state = ListState::Error;
    } else {
        // The rows change in the same turn as the store, so a moved row is on the next frame.
        m_model->setConversations(visible.conversations());
        state = visible.conversations().isEmpty() ? ListState::Empty : ListState::Rows;
    }
    // An error is told again even when the state was already Error, because the text may differ
    // and the error property shares this signal.
    if (state != m_listState || state == ListState::Error) {
        m_listState = state;
        Q_EMIT listStateChanged();
    }
}

void ConversationListController::followSession()
{
    const SessionState& state = m_services.session.state();
    // Presence is on for the value 1 alone; any other number turns it off.
    m_model->setPresenceOn(state.config.chatInfo.online == 1);
    Q_EMIT sessionChanged();
}

// idle is grouped with connecting, while reconnecting counts as disconnected. The switch has no
// default, so a compiler can warn when a status is added.
ConversationListController::Connection ConversationListController::connection() const
{
    switch (m_services.ws.status()) {
    case WsStatus::connected:
        return Connection::None;
    case WsStatus::idle:
    case WsStatus::connecting:
        return Connection::Connecting;
    case WsStatus::reconnecting:
    case WsStatus::closed:
        break;
    }
    return Connection::Disconnected;
}

ConversationListController::ListState ConversationListController::listState() const
{
    return m_listState;
}

QString ConversationListController::error() const
{
    return m_services.visible.error();
}

bool ConversationListController::circleAvatar() const
{
    return m_services.session.state().setting.circleAvatar;
}

QObject* ConversationListController::health() const
{
    return &m_services.health;
}

// A second call only starts a task that returns at once, because syncNow has raised its flag by
// then.
void ConversationListController::firstFrame()
{
    spawn(syncNow(), kTag, QStringLiteral("列表同步失败"));
}

void ConversationListController::firstFrameIn(QQuickWindow* window)
{
    afterNextFrame(window, this, [this] { firstFrame(); });
}

OwnedTask<> ConversationListController::syncNow()
{
    if (m_synced) {
        co_return;
    }
    // Raised before the await, so a second call during the sync returns too. A failed sync does
    // not lower it; trying again is left to refresh.
    m_synced = true;
    try {
        // The rows follow the store; the returned list is not needed.
        co_await m_services.conversations.syncFromServer();
    } catch (const std::exception& e) {
        log::warn(kTag, u"列表同步失败", QString::fromUtf8(e.what()));
    }
}

void ConversationListController::refresh()
{
    // refreshNow does not look at the flag itself, so this check is what holds off a second pull.
    if (m_refreshing) {
        return;
    }
    spawn(refreshNow(), kTag, QStringLiteral("下拉刷新失败"));
}

OwnedTask<> ConversationListController::refreshNow()
{
    // m_synced is neither read nor set here: a refresh runs after an earlier sync, and one made
    // before the first frame does not cancel that sync.
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    // The exception ends here so that the lines after the block still run and the refreshing flag
    // is lowered after a failure.
    try {
        co_await m_services.conversations.syncFromServer();
    } catch (const std::exception& e) {
        log::warn(kTag, u"下拉刷新失败", QString::fromUtf8(e.what()));
    }
    m_refreshing = false;
    Q_EMIT refreshingChanged();
}

void ConversationListController::reconnect()
{
    // Shown at the press, before the outcome of the restart is known.
    m_services.notices.toast(m_services.i18n.t(QStringLiteral("chat.reConnected")));
    // Not awaited; the websocket belongs to the engine, not to this page.
    spawn(m_services.ws.restart(), QStringLiteral("[WS]"), QStringLiteral("重连失败"));
}

void ConversationListController::open(const QString& conversationId)
{
    // A given callback replaces the route entirely; nothing is pushed after it.
    if (m_onOpen) {
        m_onOpen(conversationId);
        return;
    }
    m_services.router.push(m_services.router.locationOf(
        QStringLiteral("/message/chat"), { { QStringLiteral("id"), conversationId } }));
}

void ConversationListController::toggleFold()
{
    m_model->setExpanded(!m_model->expanded());
}

// Searches the store's list and not the model, so a pinned conversation that is folded away is
// still found. The result is a copy, which later changes to the list cannot pull away during an
// await.
std::optional<Conversation> ConversationListController::visibleConversation(const QString& id) const
{
    for (const Conversation& c : m_services.visible.conversations()) {
        if (c.id() == id) {
            return c;
        }
    }
    return std::nullopt;
}

QList<AppMenuItem> ConversationListController::menuItemsFor(const Conversation& c) const
{
    const auto t = [this](const char* key) { return m_services.i18n.t(QString::fromLatin1(key)); };
    // Each item carries its action as an int, which rowMenu casts back to a RowAction.
    QList<AppMenuItem> items {
        { QVariant::fromValue(int(RowAction::markUnread)), t("chat.markUnread") },
        { QVariant::fromValue(int(RowAction::top)),
            c.isTop() == 1 ? t("chat.unTop") : t("chat.isTop") },
        { QVariant::fromValue(int(RowAction::hide)), t("chat.hideChat") },
        { QVariant::fromValue(int(RowAction::notice)),
            c.isNotice() == 1 ? t("chat.noVoice") : t("chat.cancelNoVoice") },
    };
    // Persons and groups; never the system conversation.
    if (c.isGroup() < 2) {
        items.append({ QVariant::fromValue(int(RowAction::remove)), t("chat.delChat") });
    }
    return items;
}

void ConversationListController::showRowMenu(
    QQuickItem* context, const QString& conversationId, QPointF globalPosition)
{
    spawn(rowMenu(context, conversationId, globalPosition), kTag, QStringLiteral("会话菜单失败"));
}

OwnedTask<> ConversationListController::rowMenu(
    QQuickItem* context, QString conversationId, QPointF globalPosition)
{
    // The page the menu opened over may close first: its item is not the list's to keep.
    const QPointer<QQuickItem> page(context);
    const std::optional<Conversation> conversation = visibleConversation(conversationId);
    if (!conversation) {
        co_return;
    }
    QList<AppMenuItem> items = menuItemsFor(*conversation);
    // The list may change while the menu is open, so only the id is passed on afterwards and
    // runAction looks the conversation up again.
    const QVariant chosen
        = co_await m_services.dialogs.showAppContextMenu(context, globalPosition, std::move(items));
    // Past the await only the guarded page may be used; the raw context pointer could dangle.
    if (!page || !chosen.isValid()) {
        co_return;
    }
    co_await runAction(conversationId, RowAction(chosen.toInt()), page);
}

OwnedTask<> ConversationListController::runAction(
    QString conversationId, RowAction action, QQuickItem* context)
{
    const QPointer<QQuickItem> page(context);
    // Looked up afresh, so the toggles start from the pinned and muted state of this moment. An id
    // that has left the visible list ends the action without a message.
    const std::optional<Conversation> found = visibleConversation(conversationId);
    if (!found) {
        co_return;
    }
    const Conversation conversation = *found;
    // Marking unread and hiding take no part in m_posting, so they can run beside a pin, mute or
    // delete for the same conversation.
    switch (action) {
    case RowAction::markUnread: {
        co_await markUnreadEverywhere(
            m_services.conversations, m_services.manualUnread, conversationId);
        break;
    }
    case RowAction::top:
        co_await toggleTop(conversation);
        break;
    case RowAction::hide:
        co_await m_services.hidden.hide(conversationId);
        break;
    case RowAction::notice:
        co_await toggleNotice(conversation);
        break;
    case RowAction::remove:
        co_await remove(conversation, page);
        break;
    }
}

OwnedTask<> ConversationListController::toggleTop(Conversation conversation)
{
    const QString id = conversation.id();
    // A second request is dropped, not queued, and it need not be the same action: a mute under
    // way also stops a pin.
    if (m_posting.contains(id)) {
        co_return;
    }
    m_posting.insert(id);
    // The new value is the opposite of the copy's: isTop 1 sends false, anything else sends true.
    const bool top = conversation.isTop() != 1;
    const int isGroup = int(conversation.isGroup());
    co_await m_services.conversations.setTop(id, top, isGroup);
    m_posting.remove(id);
}

OwnedTask<> ConversationListController::toggleNotice(Conversation conversation)
{
    const QString id = conversation.id();
    if (m_posting.contains(id)) {
        co_return;
    }
    m_posting.insert(id);
    // isNotice 0 sends true and 1 sends false.
    const bool on = conversation.isNotice() == 0;
    const int isGroup = int(conversation.isGroup());
    co_await m_services.conversations.setNotice(id, on, isGroup);
    m_posting.remove(id);
}

OwnedTask<> ConversationListController::remove(
    Conversation conversation, QPointer<QQuickItem> context)
{
    const QString id = conversation.id();
    // With no item left to open the question over, nothing is deleted and the unread mark stays.
    if (m_posting.contains(id) || !context) {
        co_return;
    }
    m_posting.insert(id);
    ConfirmOptions options;
    options.confirmLabel = m_services.i18n.t(QStringLiteral("common.ok"));
    options.cancelLabel = m_services.i18n.t(QStringLiteral("common.cancel"));
    options.danger = true;
    const QString question = m_services.i18n.t(QStringLiteral("chat.confirmDel"));
    // The hand-made unread mark goes before the question, so cancelling drops it too.
    co_await m_services.manualUnread.clear(id);
    // The item may have gone during the await above. The id has to be released on this way out
    // too, or later pin, mute and delete requests for it would be dropped.
    if (!context) {
        m_posting.remove(id);
        co_return;
    }
    const int isGroup = int(conversation.isGroup());
    // The id stays in m_posting while the question is open, so a pin or mute chosen meanwhile does
    // nothing. Confirming and cancelling both lead on to the release below.
    co_await removeIfConfirmed(m_services.dialogs, m_services.conversations, context, question,
        std::move(options), id, isGroup);
    m_posting.remove(id);
}

} // namespace vt
