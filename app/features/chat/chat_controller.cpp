/*
 * Drives one open conversation: it watches the stored conversation and a window of its newest
 * messages, feeds the list model and the composer, and answers what the page header shows. Data
 * flows from the store through the watches into the model, while server calls only fill the store
 * and the window is then widened. enter() must run once per page, because new messages are counted
 * and marked read only after it finishes. The longer steps are coroutines that suspend, so after a
 * wait they check a QPointer to the controller before touching its members again.
 */
#include "features/chat/chat_controller.h"

#include "core/audio/voice_player.h"
#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/text/link_text.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "data/api/group_api.h"
#include "data/repo/chat_background_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/session_store.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_controller.h"
#include "domain/call/group_call_presence_tracker.h"
#include "domain/call/group_call_session_host.h"
#include "domain/chat/conversation_rules.h"
#include "domain/chat/message_sender.h"
#include "domain/chat/speak_rule.h"
#include "domain/window/link_opener.h"
#include "features/chat/mention_list_model.h"
#include "features/chat/message_list_model.h"

#include <QUrl>

#include <algorithm>

namespace vt {

namespace {

const QString kTag = QStringLiteral("[聊天]");

QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// Builds the helpers, then connects the watches, and loads the background last. Helpers are
// children of this object, and the services are references that must outlive it.
ChatController::ChatController(
    QString conversationId, bool embedded, ChatServices services, QObject* parent)
    : QObject(parent)
    , m_conversationId(std::move(conversationId))
    , m_embedded(embedded)
    , m_services(services)
    , m_model(new MessageListModel(services.i18n, services.clock, this))
    , m_mentions(new MentionListModel(services.i18n, this))
    , m_content(new ChatContentActions(
          services, *m_model, [this](int kind) { startCall(kind); }, this))
    , m_sending(new ChatSending(m_conversationId, services, this))
{
    // Created in the body because they depend on earlier members: the actions need the model and
    // the sender, and composerCallbacks() takes a pointer to m_sending.
    m_actions = new ChatMessageActions(m_conversationId, services, *m_model, *m_sending, this);
    m_composer = new ComposerController(m_conversationId, QString(), composerCallbacks(),
        services.members, services.notices, services.i18n, this);
    // ChatSending holds the quote and the text to edit again; the composer only mirrors them, and
    // so learns of changes made from a message's menu or by the sending itself.
    connect(m_sending, &ChatSending::quoteChanged, m_composer,
        [this] { m_composer->setQuote(m_sending->quoteText(), m_sending->quoteAuthor()); });
    connect(m_sending, &ChatSending::reeditChanged, m_composer,
        [this] { m_composer->setReeditText(m_sending->reeditText()); });
    // Set before the first window arrives, so the rows can tell the user's own messages from the
    // start.
    m_model->setMe(me());
    m_conversationWatch = m_services.conversations.watchOne(m_conversationId, this);
    connect(m_conversationWatch.get(), &QueryWatch::resultReady, this, [this] {
        // The result is empty while the conversation is not stored. That state is passed on as
        // well, and it takes away the composer's calls and the right to speak.
        m_conversation = m_conversationWatch->result();
        m_actions->setConversation(m_conversation);
        m_loaded = true;
        updateComposer();
        Q_EMIT conversationChanged();
    });
    m_conversationWatch->start();
    watchWindow();

    // A change of account, user data or settings can alter who "me" is, who may speak and which
    // calls are offered, so all of these are worked out again.
    connect(&m_services.session, &SessionStore::stateChanged, this, [this] {
        m_model->setMe(me());
        updateComposer();
        Q_EMIT conversationChanged();
    });
    connect(&m_services.groupCallPresence, &GroupCallPresenceTracker::changed, this,
        &ChatController::groupCallChanged);
    connect(&m_services.groupCallSessions, &GroupCallSessionHost::changed, this,
        &ChatController::groupCallChanged);
    // The title and the call labels are translated when read, so a language change needs these
    // signals for the page to read them again.
    connect(&m_services.i18n, &AppI18n::changed, this, [this] {
        Q_EMIT conversationChanged();
        Q_EMIT groupCallChanged();
    });
    connect(&m_services.backgrounds, &ChatBackgroundRepository::versionChanged, this,
        &ChatController::loadBackground);
    loadBackground();
}

ChatController::~ChatController()
{
    // Leaving the conversation ends its voice clip.
    m_services.voice.stop();
    // The composer reports its draft while the page's services are all still there.
    delete m_composer;
    m_composer = nullptr;
}

namespace {

// A finished task for the callbacks that must return something to await when ChatSending is gone.
QCoro::Task<> nothing()
{
    co_return;
}

// Answers false, so the composer does not take the text for sent.
QCoro::Task<bool> notSent()
{
    co_return false;
}

// A coroutine of its own, with the pointer and the media as parameters: they live in its frame and
// do not depend on the callback's closure.
QCoro::Task<> sendMediaThrough(QPointer<ChatSending> sending, PickedMedia media)
{
    if (sending) {
        co_await sending->sendMedia(std::move(media));
    }
}

} // namespace

// Every callback holds a QPointer to m_sending and does nothing once that is gone, since the
// composer reports its draft even while it is being destroyed.
ComposerController::Callbacks ChatController::composerCallbacks()
{
    const QPointer<ChatSending> s(m_sending);
    ComposerController::Callbacks c;
    c.sendText = [s](QString text, QStringList ids) {
        return s ? s->sendText(std::move(text), std::move(ids)) : notSent();
    };
    c.sendSticker = [s](text::CustomEmoji sticker) {
        return s ? s->sendSticker(std::move(sticker)) : nothing();
    };
    c.sendMedia = [s](PickedMedia media) { return sendMediaThrough(s, std::move(media)); };
    c.sendContactCard
        = [s](ContactCard card) { return s ? s->sendContactCard(std::move(card)) : nothing(); };
    c.draftChanged = [s](QString draft) {
        if (s) {
            s->saveDraft(draft);
        }
    };
    c.clearQuote = [s] {
        if (s) {
            s->clearQuote();
        }
    };
    c.reeditConsumed = [s] {
        if (s) {
            s->reeditConsumed();
        }
    };
    return c;
}

// A conversation whose isGroup is 2 shows no composer, and neither does one that has not been read
// from the store yet.
bool ChatController::hasComposer() const
{
    return m_conversation.has_value() && m_conversation->isGroup() != 2;
}

bool ChatController::canSpeakHere() const
{
    return m_conversation && m_services.session.state().user && canSpeak(*m_conversation);
}

// Runs on each delivery of the conversation and each session change. It pushes the whole state
// again, so the composer needs no knowledge of what changed.
void ChatController::updateComposer()
{
    if (!m_composer) {
        return;
    }
    const bool group = m_conversation && m_conversation->isGroup() == 1;
    m_composer->setConversation(group, me());
    m_composer->setCanSpeak(canSpeakHere());
    // A function left empty means that kind of call is not offered. The two exclude each other:
    // peerCallAllowed() requires isGroup 0 and a group call requires 1.
    std::function<void(int)> call;
    if (peerCallAllowed()) {
        call = [this](int kind) { startCall(kind); };
    }
    std::function<void()> groupCall;
    if (group) {
        groupCall = [this] { openGroupCall(); };
    }
    m_composer->setCalls(std::move(call), std::move(groupCall));
    if (m_conversation) {
        m_composer->offerDraft(m_conversation->draft());
    }
}

void ChatController::resend(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    // Only the user's own failed rows carry the mark.
    const Message& message = m_model->messageAt(row);
    if (!MessageSender::isResendable(message, me())) {
        return;
    }
    // The row's message is handed over at once, so later changes to the list do not decide which
    // message is sent again.
    spawn(this, m_sending->resend(message), kTag, QStringLiteral("重发"));
}

void ChatController::quote(int row)
{
    if (row >= 0 && row < m_model->rowCount()) {
        m_sending->quote(m_model->messageAt(row));
    }
}

void ChatController::reedit(int row)
{
    if (row >= 0 && row < m_model->rowCount()) {
        m_sending->reedit(m_model->messageAt(row).content());
    }
}

QString ChatController::me() const
{
    return m_services.session.userId();
}

// Falls back to the conversation id until the conversation has been read. Both ways pass through
// shownName(), since the text comes from outside.
QString ChatController::title() const
{
    if (!m_conversation) {
        return outside::shownName(m_conversationId);
    }
    const AppI18n& i18n = m_services.i18n;
    return outside::shownName(ConversationRules::displayNameOf(
        *m_conversation, [&i18n](const QString& key) { return i18n.t(key); }));
}

int ChatController::kind() const
{
    return m_conversation ? int(m_conversation->isGroup()) : 0;
}

bool ChatController::online() const
{
    return m_conversation && m_conversation->isGroup() == 0 && m_conversation->isOnline() == 1;
}

// Before entry is finished the count comes from the conversation's own tag. Marking as read would
// clear that tag, so the page then switches to the number it kept in m_pillMentions.
int ChatController::mentionCount() const
{
    // Once entered, the pill keeps the mentions this page read, until it is tapped.
    if (m_entered) {
        return m_pillMentions;
    }
    return m_conversation ? int(m_conversation->isAt()) : 0;
}

// A call to a single person needs a one-to-one conversation, a peer other than oneself and webrtc
// set to 1 in the server's chat settings.
bool ChatController::peerCallAllowed() const
{
    return m_conversation && m_conversation->isGroup() == 0 && m_conversation->id() != me()
        && m_services.session.state().config.chatInfo.webrtc == 1;
}

bool ChatController::showCallButton() const
{
    return peerCallAllowed() || kind() == 1;
}

// Shows the unread count taken on entry, not a live one: 0 gives no badge, 99 gives "99" and 100
// gives "99+".
QString ChatController::backBadge() const
{
    if (m_unreadAtEntry <= 0) {
        return QString();
    }
    return m_unreadAtEntry >= 100 ? QStringLiteral("99+") : QString::number(m_unreadAtEntry);
}

bool ChatController::circleAvatar() const
{
    return m_services.session.state().setting.circleAvatar;
}

// The call session this client holds wins over the presence tracker, whose figure is used only
// without one. With neither there is no label. A call with no known members reads as in progress,
// and 1 uses the singular text.
QString ChatController::groupCallLabel() const
{
    int members = 0;
    if (const auto session = m_services.groupCallSessions.sessionFor(m_conversationId)) {
        members = session->inCallMembers;
    } else if (const auto live = m_services.groupCallPresence.liveIn(m_conversationId)) {
        members = live->memberCount;
    } else {
        return QString();
    }
    if (members > 0) {
        return m_services.i18n.t(members == 1 ? QStringLiteral("group.callPeople.one")
                                              : QStringLiteral("group.callPeople"),
            { { QStringLiteral("n"), members } });
    }
    return m_services.i18n.t(QStringLiteral("group.callInProgress"));
}

// Returning to a call already held goes before joining one, because the tracker may list that same
// call as live.
QString ChatController::groupCallAction() const
{
    if (kind() != 1 || !m_conversation) {
        return QString();
    }
    if (m_services.groupCallSessions.sessionFor(m_conversationId)) {
        return m_services.i18n.t(QStringLiteral("group.callReturn"));
    }
    if (m_services.groupCallPresence.liveIn(m_conversationId)) {
        return m_services.i18n.t(QStringLiteral("group.callLiveJoin"));
    }
    return QString();
}

void ChatController::loadBackground()
{
    const auto choice = m_services.backgrounds.load(m_conversationId);
    QString source;
    if (!choice.image.isEmpty()) {
        // Addresses starting with "http" are used as they are; anything else is a path on disk and
        // needs a file URL before QML can load it.
        source = choice.image.startsWith(u"http", Qt::CaseInsensitive)
            ? choice.image
            : QUrl::fromLocalFile(choice.image).toString();
    }
    if (source != m_background || choice.filter != m_backgroundVeil) {
        m_background = source;
        // The veil lies over a picture, so without one it stays off even when the saved choice
        // asks for it.
        m_backgroundVeil = choice.filter && !source.isEmpty();
        Q_EMIT backgroundChanged();
    }
}

// A window filled to its limit suggests older rows in the store, and m_noMore turns true only
// after the server has said so. With a limit of 50 and 50 rows the answer is true in either case.
bool ChatController::hasMore() const
{
    return m_lastMessages.size() >= m_limit || !m_noMore;
}

// Starts a fresh watch with the current m_limit, so callers raise the limit first. The signals are
// connected before start(), so the first result cannot be missed.
void ChatController::watchWindow()
{
    // The previous window stays on screen until the larger one delivers.
    m_window = m_services.messages.watch(m_conversationId, m_limit, this);
    connect(m_window.get(), &QueryWatch::resultReady, this, &ChatController::onWindow);
    connect(m_window.get(), &QueryWatch::failed, this,
        [](const QString& error) { log::warn(kTag, u"读取消息失败", error); });
    m_window->start();
}

// Hands each delivered window to the model first and only then looks for new messages, so the rows
// are in place when the counters change.
void ChatController::onWindow()
{
    m_lastMessages = m_window->result();
    m_model->setWindow(m_lastMessages, hasMore());
    Q_EMIT windowDelivered();
    spawn(this, onIncoming(m_lastMessages), kTag);
}

void ChatController::enter()
{
    spawn(this, enterNow(), kTag);
}

// Runs the entry once: note the unread count, bring the messages up to date, collect what is
// unread, mark it read here and on the server, then remember the newest server id. Returning early
// leaves m_entered false.
QCoro::Task<> ChatController::enterNow()
{
    if (m_enterStarted) {
        co_return;
    }
    m_enterStarted = true;
    QPointer<ChatController> self(this);
    const QString id = m_conversationId;
    const QString myId = me();
    // Fetched before the first wait, so the later calls go to the repositories directly and not
    // through the controller's members.
    MessageRepository& messages = m_services.messages;
    ConversationRepository& conversations = m_services.conversations;
    ManualUnreadNotifier& manualUnread = m_services.manualUnread;

    const std::optional<Conversation> conversation = co_await conversations.find(id);
    if (!self || !conversation) {
        co_return;
    }
    // Taken before anything below marks the conversation read, and announced at once so the back
    // badge need not wait for the network.
    m_unreadAtEntry = int(conversation->unread());
    Q_EMIT enteredChanged();
    const int isGroup = int(conversation->isGroup());

    const QList<Message> cached = co_await messages.cached(id, m_limit);
    if (!self) {
        co_return;
    }
    // An empty store gets its first page through the history path; otherwise only the newest
    // messages are fetched. A failed refresh is logged and entry goes on with the stored rows.
    if (cached.isEmpty()) {
        co_await loadHistoryNow();
    } else {
        try {
            co_await messages.refreshNewest(id, isGroup);
        } catch (const ApiException& e) {
            log::warn(kTag, u"补最新消息失败", e.message());
        }
    }
    if (!self) {
        co_return;
    }
    // Asked after the refresh, so messages that have just arrived are included, and before
    // markReadLocally() changes the local read state.
    const QStringList senders = co_await messages.unreadSenders(id, myId);
    if (!self) {
        co_return;
    }
    // Read a second time because the refresh may have added mentions since the first look.
    const std::optional<Conversation> unreadState = co_await conversations.find(id);
    if (!self) {
        co_return;
    }
    const int mentionsAtEntry = unreadState ? int(unreadState->isAt()) : 0;
    m_pillMentions = mentionsAtEntry;
    // Any one of the three is enough. A conversation that had 0 unread on entry but gained a
    // sender through the refresh is still marked read.
    if (m_unreadAtEntry > 0 || !senders.isEmpty() || mentionsAtEntry > 0) {
        co_await conversations.markReadLocally(id);
        if (!self) {
            co_return;
        }
        co_await manualUnread.clear(id);
        // Reports go out one by one, one for each sender, and the loop stops when the page closes.
        for (const QString& sender : senders) {
            if (!self) {
                co_return;
            }
            co_await messages.reportRead(id, sender, isGroup);
        }
    }
    if (!self) {
        co_return;
    }
    const QList<Message> seen = co_await messages.cached(id, m_limit);
    if (!self) {
        co_return;
    }
    // The largest server id of the window counts as seen, whatever the order of send times.
    for (const Message& m : seen) {
        // Server ids 5, 9, 7 give 9; a message without a server id counts as 0 and changes
        // nothing.
        m_newestServerId = std::max(m_newestServerId, m.serverId().value_or(0));
    }
    // Set last on purpose: onIncoming() ignores windows until now, so messages covered by the
    // entry are not counted as new.
    m_entered = true;
    Q_EMIT enteredChanged();
    Q_EMIT conversationChanged();
}

void ChatController::loadHistory()
{
    spawn(this, loadHistoryNow(), kTag);
}

// Shows older messages by the cheapest way that works: fill a gap the window has reached, widen
// the window over stored rows, or fetch a page from the server. The loading flag lets one run go
// at a time, so the limit and the page number are not raised twice for one request.
QCoro::Task<> ChatController::loadHistoryNow()
{
    if (m_loadingHistory || m_noMore) {
        co_return;
    }
    QPointer<ChatController> self(this);
    m_loadingHistory = true;
    Q_EMIT historyChanged();
    const QString id = m_conversationId;
    try {
        const QList<Message> cached = co_await m_services.messages.cached(id, m_limit);
        if (!self) {
            co_return;
        }
        // A stretch the server holds and the store lacks, reached by the window: it comes
        // from the server before anything older is shown.
        bool filled = false;
        if (!cached.isEmpty()) {
            const int isGroup
                = int(m_conversation ? m_conversation->isGroup() : cached.constLast().isGroup());
            // The stored list runs oldest first, so constFirst() is the upper edge of the window
            // and its send time tells where a gap would begin. The row's own isGroup helps out
            // while the conversation is not loaded.
            filled = co_await m_services.messages.fillReachedGap(
                id, isGroup, cached.constFirst().sendTime());
            if (!self) {
                co_return;
            }
        }
        // The fetched rows are in the store now, but the old limit would keep them out of the
        // window.
        if (filled) {
            m_limit += kWindowStep;
            watchWindow();
        } else if (cached.size() >= m_limit) {
            // The store may hold older rows: widen the window first.
            m_limit += kWindowStep;
            watchWindow();
        } else {
            const std::optional<Conversation> conversation
                = co_await m_services.conversations.find(id);
            if (self && conversation) {
                // The oldest stored message marks where the page continues; an empty store sends
                // an empty id.
                const QString lastId = cached.isEmpty()
                    ? QString()
                    : cached.constFirst().msgId().value_or(QString());
                const int isGroup = int(conversation->isGroup());
                const int page = m_page;
                const MessagePage result
                    = co_await m_services.messages.loadPage(id, isGroup, page, lastId);
                if (self) {
                    // Counted up only after the page arrived. An ApiException skips this line, so
                    // the next try asks for the same page.
                    ++m_page;
                    if (!result.hasMore) {
                        m_noMore = true;
                    }
                    m_limit += kWindowStep;
                    watchWindow();
                }
            }
        }
    } catch (const ApiException& e) {
        log::warn(kTag, u"加载历史失败", e.message());
    }
    // Reached after success and after an ApiException alike; a flag left set would block any
    // further loading.
    if (self) {
        m_loadingHistory = false;
        Q_EMIT historyChanged();
    }
}

// Takes the list by value because it outlives the delivery that started it. The counting runs
// without a wait in between, so m_newestServerId is raised before the function first suspends and
// the next window does not count the same messages again.
QCoro::Task<> ChatController::onIncoming(QList<Message> list)
{
    if (list.isEmpty() || !m_entered) {
        co_return;
    }
    const QString myId = me();
    // The window runs oldest first, so the last row is the newest. If it is the user's own,
    // nothing is counted and the seen id stays as it was.
    const Message newest = list.constLast();
    if (newest.isMine(myId)) {
        co_return;
    }
    const qint64 n = newest.serverId().value_or(0);
    // Stops windows that bring nothing new, such as one widened with older history, and a newest
    // row that has no server id yet.
    if (n <= m_newestServerId) {
        co_return;
    }
    // Only other people's messages newer than what the page has seen go on the pill.
    const qint64 before = m_newestServerId;
    int fresh = 0;
    qint64 largest = n;
    for (const Message& m : std::as_const(list)) {
        const qint64 id = m.serverId().value_or(0);
        // With 100 seen and rows 101 from a friend, 102 from oneself and 103 from a friend, fresh
        // becomes 2 and largest 103.
        if (id > m_newestServerId && !m.isMine(myId)) {
            ++fresh;
        }
        largest = std::max(largest, id);
    }
    m_newestServerId = largest;
    // At kPillDistance or less nothing is added to the count. These messages are not added later
    // either, since the seen id has already moved past them.
    if (m_distance > kPillDistance) {
        m_newCount += fresh;
        Q_EMIT newCountChanged();
    }
    // Read at once below: the mentions among them go on this page's pill, not the list's tag.
    int mentioned = 0;
    for (const Message& m : std::as_const(list)) {
        // Compares with the old value kept in before; m_newestServerId has been raised by now and
        // would match none of these rows.
        if (m.serverId().value_or(0) > before && !m.isMine(myId) && m.at().contains(myId)) {
            ++mentioned;
        }
    }
    if (mentioned > 0) {
        m_pillMentions += mentioned;
        Q_EMIT conversationChanged();
    }
    QPointer<ChatController> self(this);
    const QString id = m_conversationId;
    MessageRepository& messages = m_services.messages;
    ManualUnreadNotifier& manualUnread = m_services.manualUnread;
    const QString sender = newest.fromUserId();
    const int isGroup = int(newest.isGroup());
    // The remaining calls work with local copies and the references taken above, because the page
    // can close during any of these waits.
    co_await m_services.conversations.markReadLocally(id);
    if (!self) {
        co_return;
    }
    co_await manualUnread.clear(id);
    if (!self) {
        co_return;
    }
    co_await messages.reportRead(id, sender, isGroup);
}

void ChatController::clearNewCount()
{
    if (m_newCount != 0) {
        m_newCount = 0;
        Q_EMIT newCountChanged();
    }
}

// A page opened with nothing beneath it cannot be popped, so it goes to the root route instead.
void ChatController::goBack()
{
    AppRouter& router = m_services.router;
    if (router.canPop()) {
        router.pop();
    } else {
        router.go(QStringLiteral("/"));
    }
}

void ChatController::openDetail()
{
    m_services.router.push(QStringLiteral("/message/detail?id=%1&is_group=%2")
                               .arg(encoded(m_conversationId))
                               .arg(kind()));
}

void ChatController::openRecordSearch()
{
    m_services.router.push(QStringLiteral("/message/record?id=%1&is_group=%2")
                               .arg(encoded(m_conversationId))
                               .arg(kind()));
}

void ChatController::toggleInfoPanel()
{
    Q_EMIT infoPanelToggled();
}

bool ChatController::mayOpenCallMenu()
{
    if (m_services.callBusy.busy()) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.callBusy")));
        return false;
    }
    return true;
}

// The values are what chooseCall() understands, so both must change together. One-to-one gives
// voice and video when allowed, a group gives the group call, and anything else gives an empty
// menu.
QVariantList ChatController::callMenu() const
{
    QVariantList entries;
    const auto entry = [this](const char* value, const char* key) {
        return QVariantMap { { QStringLiteral("value"), QString::fromLatin1(value) },
            { QStringLiteral("label"), m_services.i18n.t(QString::fromLatin1(key)) } };
    };
    if (peerCallAllowed()) {
        entries << entry("voice", "message.voiceCall") << entry("video", "message.videoCall");
    }
    if (kind() == 1) {
        entries << entry("group", "group.call");
    }
    return entries;
}

// The numbers passed on are the call kinds used throughout: 0 for voice and 1 for video. An
// unknown value does nothing.
void ChatController::chooseCall(const QString& value)
{
    if (value == u"voice") {
        startCall(0);
    } else if (value == u"video") {
        startCall(1);
    } else if (value == u"group") {
        openGroupCall();
    }
}

void ChatController::startCall(int kind)
{
    spawn(this, startCallNow(kind), kTag);
}

// Reads the conversation from the store instead of using m_conversation, which may not be loaded
// yet, and checks again that it is one-to-one and not with oneself, since callers other than the
// menu lead here.
QCoro::Task<> ChatController::startCallNow(int kind)
{
    QPointer<ChatController> self(this);
    const QString id = m_conversationId;
    const std::optional<Conversation> conversation = co_await m_services.conversations.find(id);
    if (!self) {
        co_return;
    }
    if (!conversation) {
        log::line(kTag + QStringLiteral(" 会话不在了，发不起通话：") + id);
        co_return;
    }
    if (conversation->isGroup() != 0 || conversation->id() == me()) {
        log::line(kTag
            + QStringLiteral(" 这个会话不支持通话：%1（is_group=%2）")
                  .arg(conversation->id())
                  .arg(conversation->isGroup()));
        co_return;
    }
    // Checked after the lookup, so a call that began during the wait is still noticed.
    if (m_services.groupCallBusy.busy() || m_services.callBusy.busy()) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.callBusy")));
        co_return;
    }
    // The permission and full-screen prompts come with the call subsystem's screens.
    const ChatInfo& chat = m_services.session.state().config.chatInfo;
    const bool simpleChat = chat.simpleChat == 1;
    // A disabled setting does not stop the start here; it is handed to the call controller along
    // with the rest.
    const bool enabled = chat.webrtc == 1;
    const QString avatar = conversation->avatar();
    const QString name = conversation->displayName();
    co_await m_services.calls.start(avatar, id, name, simpleChat, kind, enabled);
}

void ChatController::openGroupCall()
{
    if (!m_conversation) {
        return;
    }
    const CallPhase phase = m_services.calls.phase();
    // An ended call no longer blocks a new one; every phase other than idle and ended brings the
    // busy notice.
    if (phase != CallPhase::idle && phase != CallPhase::ended) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.callBusy")));
        return;
    }
    m_services.router.push(
        QStringLiteral("/message/group/call?id=%1&name=%2")
            .arg(encoded(m_conversationId), encoded(m_conversation->displayName())));
}

void ChatController::openMentions()
{
    spawn(this, openMentionsNow(), kTag);
}

QCoro::Task<> ChatController::openMentionsNow()
{
    QPointer<ChatController> self(this);
    const QString id = m_conversationId;
    // Cleared before the first wait, so the pill goes away with the tap and not after the store
    // has answered.
    m_pillMentions = 0;
    Q_EMIT conversationChanged();
    co_await m_services.conversations.clearAt(id);
    if (!self) {
        co_return;
    }
    // Sent before the load, so the panel can open first and fill as the rows come in.
    Q_EMIT mentionPanelRequested();
    const QString myId = me();
    MentionListModel* mentions = m_mentions;
    co_await mentions->load(m_services.messages, id, myId);
}

void ChatController::openLink(const QString& url)
{
    m_services.links.openChatLink(url);
}

} // namespace vt
