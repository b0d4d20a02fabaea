/*
 * Turns the shared conversation, the window's unread count and the group-call trackers into header
 * text and flags, and starts navigation and calls. The getters work out their values on each read,
 * so the signals relayed in the constructor are what make bindings read them again. A one-to-one
 * call goes from the menu choice through startCall to the coroutine startCallNow, which reads the
 * record afresh and then checks its kind, the busy state and the permissions before starting. A
 * group call only opens a route.
 */
#include "features/chat/chat_header_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/permission_guide.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_controller.h"
#include "domain/call/group_call_session_board.h"
#include "domain/chat/conversation_rules.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "features/chat/chat_conversation.h"
#include "features/chat/chat_window_controller.h"

#include <QPointer>
#include <QUrl>

namespace vt {

namespace {

const QString kHeaderTag = QStringLiteral("[聊天]");

// Escapes ids and names for use as query values. A name such as A&B becomes A%26B; unescaped, the
// ampersand would end the parameter early.
QString percentEncoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

ChatHeaderController::ChatHeaderController(ChatConversation& conversation,
    const ChatWindowController& window, bool embedded, Services services, QObject* parent)
    : QObject(parent)
    , m_conversation(conversation)
    , m_window(window)
    , m_embedded(embedded)
    , m_services(services)
{
    connect(&m_conversation, &ChatConversation::changed, this,
        &ChatHeaderController::conversationChanged);
    connect(&m_window, &ChatWindowController::enteredChanged, this,
        &ChatHeaderController::backBadgeChanged);
    // The label and the action text both draw on the presence tracker and the session board, so a
    // change in either one refreshes both.
    connect(&m_services.groupCallPresence, &GroupCallPresenceTracker::changed, this,
        &ChatHeaderController::groupCallChanged);
    connect(&m_services.groupCallSessions, &GroupCallSessionBoard::changed, this,
        &ChatHeaderController::groupCallChanged);
    // The title and the group-call texts can both contain translations, so both signals are
    // raised. The back badge has none and is left out.
    connect(&m_services.i18n, &AppI18n::changed, this, [this] {
        Q_EMIT conversationChanged();
        Q_EMIT groupCallChanged();
    });
}

const QString& ChatHeaderController::conversationId() const
{
    return m_conversation.id();
}

bool ChatHeaderController::hasComposer() const
{
    const auto& conversation = m_conversation.stored();
    return conversation.has_value() && conversation->isGroup() != 2;
}

bool ChatHeaderController::exists() const
{
    return m_conversation.exists();
}

bool ChatHeaderController::loaded() const
{
    return m_conversation.loaded();
}

QString ChatHeaderController::title() const
{
    const auto& conversation = m_conversation.stored();
    if (!conversation) {
        // With no stored conversation the id serves as the title, passed through the same
        // shownName step as a real name.
        return outside::shownName(m_conversation.id());
    }
    const AppI18n& i18n = m_services.i18n;
    return outside::shownName(ConversationRules::displayNameOf(
        *conversation, [&i18n](const QString& key) { return i18n.t(key); }));
}

int ChatHeaderController::kind() const
{
    return m_conversation.kind();
}

bool ChatHeaderController::online() const
{
    const auto& conversation = m_conversation.stored();
    return conversation && conversation->isGroup() == 0 && conversation->isOnline() == 1;
}

bool ChatHeaderController::peerCallAllowed() const
{
    const auto& conversation = m_conversation.stored();
    // The id is compared with the signed-in user's own, so nobody is offered a call to themselves.
    // The explicit null check matters because kind() reports 0 for a missing conversation too.
    return conversation && conversation->isGroup() == 0 && conversation->id() != m_conversation.me()
        && m_services.session.state().config.chatInfo.webrtc == 1;
}

bool ChatHeaderController::showCallButton() const
{
    // A group shows the button whatever the webrtc setting is; that setting only limits one-to-one
    // calls.
    return peerCallAllowed() || kind() == 1;
}

QString ChatHeaderController::backBadge() const
{
    // An unread count of 0 gives an empty badge, 5 gives "5", 99 gives "99", and 100 or more gives
    // "99+".
    const int unread = m_window.unreadAtEntry();
    if (unread <= 0) {
        return QString();
    }
    return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

QString ChatHeaderController::groupCallLabel() const
{
    const QString& id = m_conversation.id();
    int members = 0;
    // The session board is asked first, and the presence tracker only when the board has no
    // session for this conversation. With neither, the label is empty.
    if (const auto session = m_services.groupCallSessions.sessionFor(id)) {
        members = session->inCallMembers;
    } else if (const auto live = m_services.groupCallPresence.liveIn(id)) {
        members = static_cast<int>(live->members.value_or(0));
    } else {
        return QString();
    }
    // One member picks the singular key and three pick the general key with n = 3. Zero, which
    // also stands for a live call whose member count is absent, falls through to the text without
    // a number.
    if (members > 0) {
        return m_services.i18n.t(members == 1 ? QStringLiteral("group.callPeople.one")
                                              : QStringLiteral("group.callPeople"),
            { { QStringLiteral("n"), members } });
    }
    return m_services.i18n.t(QStringLiteral("group.callInProgress"));
}

QString ChatHeaderController::groupCallAction() const
{
    if (kind() != 1 || !m_conversation.exists()) {
        return QString();
    }
    // Uses the same precedence as groupCallLabel: a session on the board offers the return text
    // even when the presence tracker also reports a live call.
    const QString& id = m_conversation.id();
    if (m_services.groupCallSessions.sessionFor(id)) {
        return m_services.i18n.t(QStringLiteral("group.callReturn"));
    }
    if (m_services.groupCallPresence.liveIn(id)) {
        return m_services.i18n.t(QStringLiteral("group.callLiveJoin"));
    }
    return QString();
}

void ChatHeaderController::goBack()
{
    AppRouter& router = m_services.router;
    // With nothing to pop, the root route is opened instead, so the back action still leads
    // somewhere.
    if (router.canPop()) {
        router.pop();
    } else {
        router.go(QStringLiteral("/"));
    }
}

void ChatHeaderController::openDetail()
{
    m_services.router.push(QStringLiteral("/message/detail?id=%1&is_group=%2")
                               .arg(percentEncoded(m_conversation.id()))
                               .arg(kind()));
}

void ChatHeaderController::openRecordSearch()
{
    m_services.router.push(QStringLiteral("/message/record?id=%1&is_group=%2")
                               .arg(percentEncoded(m_conversation.id()))
                               .arg(kind()));
}

void ChatHeaderController::toggleInfoPanel()
{
    Q_EMIT infoPanelToggled();
}

bool ChatHeaderController::mayOpenCallMenu()
{
    // This covers only the moment the menu opens. A call can begin while it is showing, so
    // startCallNow and openGroupCall make their own checks.
    if (m_services.callBusy.busy()) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.callBusy")));
        return false;
    }
    return true;
}

QVariantList ChatHeaderController::callMenu() const
{
    QVariantList entries;
    const auto entry = [this](const char* value, const char* key) {
        return QVariantMap { { QStringLiteral("value"), QString::fromLatin1(value) },
            { QStringLiteral("label"), m_services.i18n.t(QString::fromLatin1(key)) } };
    };
    // The values must match the strings chooseCall compares. The list is empty when neither
    // condition holds, for instance in a system conversation.
    if (peerCallAllowed()) {
        entries << entry("voice", "message.voiceCall") << entry("video", "message.videoCall");
    }
    if (kind() == 1) {
        entries << entry("group", "group.call");
    }
    return entries;
}

void ChatHeaderController::chooseCall(const QString& value)
{
    // Voice maps to 0 and video to 1, the numbers later handed to the call controller. An unknown
    // value does nothing.
    if (value == u"voice") {
        startCall(0);
    } else if (value == u"video") {
        startCall(1);
    } else if (value == u"group") {
        openGroupCall();
    }
}

// The parameter is the call's kind, 0 or 1, and hides the kind() getter, which describes the
// conversation. The page travels as a QPointer, so it reads as null if the page is destroyed while
// the task waits.
void ChatHeaderController::startCall(int kind)
{
    spawn(startCallNow(kind, m_page), kHeaderTag);
}

OwnedTask<> ChatHeaderController::startCallNow(int kind, QPointer<QQuickItem> page)
{
    const QString id = m_conversation.id();
    // Looks the record up again rather than using the cached one, so a conversation removed in the
    // meantime ends the attempt here.
    const std::optional<Conversation> conversation = co_await m_services.conversations.find(id);
    if (!conversation) {
        log::line(kHeaderTag + QStringLiteral(" 会话不在了，发不起通话：") + id);
        co_return;
    }
    // Repeats the conversation checks of peerCallAllowed, since startCall can be invoked directly
    // without the menu. The webrtc setting is not tested here; it goes to the call controller as
    // the enabled argument.
    if (conversation->isGroup() != 0 || conversation->id() == m_conversation.me()) {
        log::line(kHeaderTag
            + QStringLiteral(" 这个会话不支持通话：%1（is_group=%2）")
                  .arg(conversation->id())
                  .arg(conversation->isGroup()));
        co_return;
    }
    // Tested before the permission step, so a user who is already in a call gets the toast instead
    // of permission prompts.
    if (m_services.groupCallBusy.busy() || m_services.callBusy.busy()) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.callBusy")));
        co_return;
    }
    // The second argument is true only for video. A refusal ends the attempt with no further
    // message from this method.
    if (!co_await m_services.permissions.beforeCall(
            page, kind == 1, m_services.health, m_services.prefs)) {
        co_return;
    }
    // Read after the permission wait, so settings that changed during it are taken into account.
    const ChatInfo& chat = m_services.session.state().config.chatInfo;
    const bool simpleChat = chat.simpleChat == 1;
    const bool enabled = chat.webrtc == 1;
    const QString avatar = conversation->avatar();
    const QString name = conversation->displayName();
    co_await m_services.calls.start(avatar, id, name, simpleChat, kind, enabled);
}

void ChatHeaderController::openGroupCall()
{
    const auto& conversation = m_conversation.stored();
    if (!conversation) {
        return;
    }
    const CallPhase phase = m_services.calls.phase();
    // Both idle and ended count as free; any other phase shows the busy toast and leaves the route
    // unopened.
    if (phase != CallPhase::idle && phase != CallPhase::ended) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.callBusy")));
        return;
    }
    // Both values go into one arg call, which fills the placeholders in a single pass, so percent
    // signs in the encoded id are not taken for placeholders.
    m_services.router.push(
        QStringLiteral("/message/group/call?id=%1&name=%2")
            .arg(percentEncoded(m_conversation.id()), percentEncoded(conversation->displayName())));
}

} // namespace vt
