/*
 * Builds the menu for one message of a conversation, shows it and carries out the chosen action.
 * openMenu takes a row of the model, openMenuNow works out the actions and waits for a choice, and
 * run dispatches that choice to a handler. m_posting ties the two ends together: run records a
 * request there, and actionsFor reads it to leave out what is still under way. Separately,
 * followRows rescans the model on its change signals and caches the keys of recalled rows that may
 * be edited again; QML reads that cache through reeditable, and reedit hands the text to
 * ChatSending.
 */
#include "features/chat/chat_message_actions.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/api/emoji_api.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/session_store.h"
#include "features/chat/chat_action_seams.h"
#include "features/chat/chat_sending.h"
#include "features/chat/forward_picker.h"
#include "features/chat/message_list_model.h"
#include "features/chat/message_menu_geometry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace vt {

namespace {

const QString kChatMessageActionsTag = QStringLiteral("[消息]");

// Copy, quote and report are missing here, so they are never entered in m_posting and can be
// repeated at once.
bool posts(MessageAction action)
{
    return action == MessageAction::undo || action == MessageAction::saveEmoji
        || action == MessageAction::forward || action == MessageAction::remove;
}

} // namespace

// The model, ChatSending and the members of Services are held by reference, so they must outlive
// this object.
ChatMessageActions::ChatMessageActions(QString conversationId, Services services,
    const MessageListModel& model, ChatSending& sending, QObject* parent)
    : QObject(parent)
    , m_conversationId(std::move(conversationId))
    , m_services(services)
    , m_model(model)
    , m_sending(sending)
{
    // Recalled rows come from the store, whichever device recalled them.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &ChatMessageActions::followRows);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &ChatMessageActions::followRows);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &ChatMessageActions::followRows);
    connect(&m_model, &QAbstractItemModel::dataChanged, this, &ChatMessageActions::followRows);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, &ChatMessageActions::followRows);
    // The model may already hold rows, and for those no signal will arrive, so the first scan is
    // made by hand.
    followRows();
}

// Scans the whole model and builds the key set anew instead of patching it, so inserts, removals,
// edits and resets need no separate handling. The recall window is measured against the clock at
// the time of the scan: a link that expires stays in the set until the rows change again.
void ChatMessageActions::followRows()
{
    const ChatInfo& chat = m_services.session.state().config.chatInfo;
    const qint64 now = m_services.clock.nowMs();
    const QString self = me();
    QSet<qint64> keys;
    for (int row = 0; row < m_model.count(); ++row) {
        const Message& m = m_model.messageAt(row);
        // A row without a local id has no key to be looked up by, so it never enters the set.
        if (m.localId() && MessageActions::canReedit(m, self, now, chat.redoTime)) {
            keys.insert(*m.localId());
        }
    }
    // Many row changes leave the set as it was; comparing first spares the bindings a pointless
    // re-read. The set and the revision are both updated before the signal, because handlers read
    // them as it is emitted.
    if (keys != m_reeditKeys) {
        m_reeditKeys = keys;
        ++m_reeditRevision;
        Q_EMIT reeditKeysChanged();
    }
}

void ChatMessageActions::setConversation(const std::optional<Conversation>& conversation)
{
    m_conversation = conversation;
}

QString ChatMessageActions::me() const
{
    return m_services.session.userId();
}

void ChatMessageActions::toast(const char* key)
{
    m_services.notices.toast(m_services.i18n.t(QString::fromLatin1(key)));
}

// The candidates come from the shared rules in MessageActions, given the current time, and are
// then thinned by m_posting. The same message can therefore give different menus at different
// moments, so the result should not be kept.
QList<MessageAction> ChatMessageActions::actionsFor(const Message& message) const
{
    const ChatInfo& chat = m_services.session.state().config.chatInfo;
    // Until setConversation has supplied a conversation, the chat counts as not being a group and
    // the role as 0.
    const bool isGroup = m_conversation && m_conversation->isGroup() == 1;
    const qint64 role = m_conversation ? m_conversation->role() : 0;
    QList<MessageAction> actions = MessageActions::availableActions(
        chat.dbDelMsg == 1, isGroup, message, me(), m_services.clock.nowMs(), chat.redoTime, role);
    actions.removeIf([this, &message](MessageAction a) { return isPosting(message, a); });
    return actions;
}

QString ChatMessageActions::labelKey(MessageAction action)
{
    switch (action) {
    case MessageAction::undo:
        return QStringLiteral("message.undo");
    case MessageAction::copy:
        return QStringLiteral("message.copy");
    case MessageAction::saveEmoji:
        return QStringLiteral("message.saveEmoji");
    case MessageAction::forward:
        return QStringLiteral("message.forward");
    case MessageAction::quote:
        return QStringLiteral("message.quote");
    case MessageAction::report:
        return QStringLiteral("report.title");
    // Remove leaves the switch and takes the return below it, which also gives every path a value.
    // With no default case, the compiler can warn when a new enumerator lacks a label.
    case MessageAction::remove:
        break;
    }
    return QStringLiteral("common.del");
}

// Relies on toString giving the enumerator with its type in front: from "MessageAction.undo" the
// first 14 characters are cut, leaving "undo".
QString ChatMessageActions::iconName(MessageAction action)
{
    return toString(action).mid(QStringLiteral("MessageAction.").size());
}

// Messages are matched by local id together with the action, so a running forward does not block
// deleting the same message.
bool ChatMessageActions::isPosting(const Message& message, MessageAction action) const
{
    return posts(action) && m_posting.contains({ message.localId().value_or(-1), int(action) });
}

void ChatMessageActions::openMenu(QQuickItem* context, int row, QPointF globalPosition)
{
    // The row number comes from QML and may be out of date by the time the call arrives, so it is
    // checked against the current count.
    if (row < 0 || row >= m_model.count()) {
        return;
    }
    // openMenuNow takes the message by value, so the coroutine keeps its own copy while the menu
    // is open, even if rows move or disappear meanwhile.
    spawn(openMenuNow(context, m_model.messageAt(row), globalPosition), kChatMessageActionsTag,
        QStringLiteral("消息菜单失败"));
}

OwnedTask<> ChatMessageActions::openMenuNow(
    QQuickItem* context, Message message, QPointF globalPosition)
{
    const QList<MessageAction> actions = actionsFor(message);
    if (actions.isEmpty() || !context || !context->window()) {
        co_return;
    }
    // The page can be destroyed while the menu waits for an answer. The guarded pointer then turns
    // null, which is checked after the wait before the page is used again.
    const QPointer<QQuickItem> page(context);
    QVariant chosen;
    if (desktopFeaturesFor(context)) {
        QList<AppMenuItem> items;
        // The enumerator's number serves as the item's value in both menu styles, so one
        // conversion below handles either answer.
        for (MessageAction a : actions) {
            items.append({ QVariant(int(a)), m_services.i18n.t(labelKey(a)) });
        }
        chosen = co_await m_services.dialogs.showAppContextMenu(
            context, globalPosition, std::move(items));
    } else {
        QQuickWindow* window = context->window();
        // The card is laid out inside the window, so the screen position is first mapped to the
        // window's content.
        const QPointF anchor = window->contentItem()->mapFromGlobal(globalPosition);
        // The page's own "u" is used when it is positive; otherwise the unit is the window width
        // over 750, so a window 375 wide gives 0.5.
        const qreal unit = context->property("u").toReal() > 0 ? context->property("u").toReal()
                                                               : window->width() / 750.0;
        const MessageMenuGeometry geometry = MessageMenuGeometry::compute(
            anchor, int(actions.size()), QSizeF(window->width(), window->height()), 0, unit);
        QVariantList entries;
        for (MessageAction a : actions) {
            entries.append(QVariantMap { { QStringLiteral("value"), int(a) },
                { QStringLiteral("icon"), iconName(a) },
                { QStringLiteral("label"), m_services.i18n.t(labelKey(a)) } });
        }
        // The component lives in the coroutine's frame and so stays alive until showDialog has
        // been awaited.
        QQmlComponent card(qmlEngine(context),
            QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Chat/MessageMenuCard.qml")));
        QVariantMap properties { { QStringLiteral("entries"), entries },
            { QStringLiteral("geometry"), geometry.toMap() }, { QStringLiteral("unit"), unit },
            { QStringLiteral("barrierLabel"), m_services.i18n.t(QStringLiteral("common.close")) } };
        chosen = co_await m_services.dialogs.showDialog(context, &card, std::move(properties));
    }
    // An invalid or null answer means nothing was chosen.
    if (!page || !chosen.isValid() || chosen.isNull()) {
        co_return;
    }
    bool ok = false;
    const int value = chosen.toInt(&ok);
    // The answer is an untyped variant, so it is checked before the cast to the enum. The test
    // relies on undo being the lowest and remove the highest enumerator; an action added outside
    // that range would be dropped here.
    if (!ok || value < int(MessageAction::undo) || value > int(MessageAction::remove)) {
        co_return;
    }
    // Named first: GCC 12 mishandles converted temporaries inside a co_await expression.
    QQuickItem* target = page;
    const auto action = MessageAction(value);
    co_await run(target, message, action);
}

// Handlers that post are awaited, so the key stays in m_posting for the whole action, including
// the time a picker or a confirmation is open. Copy, quote and report finish within the switch.
OwnedTask<> ChatMessageActions::run(QQuickItem* context, Message message, MessageAction action)
{
    // Checked again although the menu filters too: a menu opened before the action started still
    // offers it.
    if (isPosting(message, action)) {
        co_return;
    }
    const QPair<qint64, int> key { message.localId().value_or(-1), int(action) };
    if (posts(action)) {
        m_posting.insert(key);
    }
    switch (action) {
    case MessageAction::undo:
        co_await undo(message);
        break;
    case MessageAction::copy:
        copy(message);
        break;
    case MessageAction::saveEmoji:
        co_await saveEmoji(message);
        break;
    case MessageAction::forward:
        co_await forward(context, message);
        break;
    case MessageAction::quote:
        m_sending.quote(message);
        break;
    case MessageAction::report:
        m_services.seams.reportMessage(context, message, m_conversationId);
        break;
    case MessageAction::remove:
        co_await remove(context, message);
        break;
    }
    // For actions that do not post, the key was never inserted and this removes nothing.
    m_posting.remove(key);
}

OwnedTask<> ChatMessageActions::undo(Message message)
{
    const QString msgId = message.msgId().value_or(QString());
    const QString clientId = message.clientId().value_or(QString());
    const std::optional<qint64> serverId = message.serverId();
    const QString conversationId = m_conversationId;
    // The repository logs a failure; the REST layer has shown it. The recalled row, with its
    // re-edit link, comes back from the store.
    co_await m_services.messages.undo(conversationId, msgId, serverId, clientId);
}

void ChatMessageActions::copy(const Message& message)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(MessageActions::copyText(message));
    }
    toast("message.copied");
}

OwnedTask<> ChatMessageActions::saveEmoji(Message message)
{
    bool ok = false;
    // Going through a string accepts the id both as a JSON number and as text: 42 and "42" both
    // give 42. A missing or non-numeric value leaves ok false, and 0 is used.
    const qint64 read = message.extra().value(u"file_id").toVariant().toString().toLongLong(&ok);
    const qint64 fileId = ok ? read : 0;
    try {
        co_await m_services.emojis.add(fileId);
    } catch (const ApiException& e) {
        log::warn(u"[表情]", u"存表情失败", e.message());
        // Returning here keeps the closing toast for requests that succeeded.
        co_return;
    }
    toast("message.saveEmoji");
}

OwnedTask<> ChatMessageActions::forward(QQuickItem* context, Message message)
{
    const QString msgId = message.msgId().value_or(QString());
    // Not on the server yet: there is nothing to forward.
    if (msgId.isEmpty()) {
        co_return;
    }
    // The picker is given this conversation's id as the one to exclude.
    const QString exclude = m_conversationId;
    ForwardPicker& picker = m_services.forwardPicker;
    const std::optional<QList<ForwardTarget>> targets = co_await picker.show(context, exclude);
    // No answer and an empty selection are treated alike: nothing is sent.
    if (!targets || targets->isEmpty()) {
        co_return;
    }
    QStringList ids;
    for (const ForwardTarget& t : *targets) {
        ids << t.id;
    }
    try {
        co_await m_services.messages.forward(msgId, ids);
    } catch (const ApiException& e) {
        log::warn(u"[消息]", u"转发失败", e.message());
        toast("common.noData");
        // After a failed forward there are no new copies to show, so the list refresh is skipped.
        co_return;
    }
    // The copies reach the targets but no push brings them back to this device: the list is
    // read again so the targets' rows show them as their last message.
    try {
        co_await m_services.conversations.syncFromServer();
    } catch (const ApiException& e) {
        // The messages have already been forwarded at this point, so a failed refresh is only
        // logged and the user sees no error.
        log::warn(u"[消息]", u"转发后刷新会话列表失败", e.message());
    }
}

// Asks first and sends nothing if the user declines. The row is not taken out of the model here.
OwnedTask<> ChatMessageActions::remove(QQuickItem* context, Message message)
{
    ConfirmOptions options;
    options.danger = true;
    const QString question = m_services.i18n.t(QStringLiteral("message.delMsgConfirm"));
    const bool confirmed = co_await m_services.dialogs.showZavixConfirm(context, question, options);
    if (!confirmed) {
        co_return;
    }
    const QString conversationId = m_conversationId;
    const QString msgId = message.msgId().value_or(QString());
    const QString clientId = message.clientId().value_or(QString());
    const std::optional<qint64> serverId = message.serverId();
    try {
        // Logged by the repository and shown by the REST layer; the row stays.
        co_await m_services.messages.deleteMessage(conversationId, msgId, serverId, clientId);
    } catch (const ApiException&) {
    }
}

// The keys come from a hash set, so their order is arbitrary and can differ between calls.
QVariantList ChatMessageActions::reeditKeys() const
{
    QVariantList keys;
    for (const qint64 key : m_reeditKeys) {
        keys.append(key);
    }
    return keys;
}

// Answers from the cached set without looking at the clock or the model, which keeps it cheap for
// a binding on each row.
bool ChatMessageActions::reeditable(qint64 key) const
{
    return m_reeditKeys.contains(key);
}

void ChatMessageActions::reedit(int row)
{
    if (row < 0 || row >= m_model.count()) {
        return;
    }
    const Message& m = m_model.messageAt(row);
    const ChatInfo& chat = m_services.session.state().config.chatInfo;
    // The link may have been drawn before the recall window ran out, so the rule is tested again
    // with the present time; a late click does nothing.
    if (MessageActions::canReedit(m, me(), m_services.clock.nowMs(), chat.redoTime)) {
        m_sending.reedit(m.content());
    }
}

} // namespace vt
