#include "features/chat/chat_window_controller.h"

#include "core/audio/voice_player.h"
#include "core/net/api_exception.h"
#include "core/ui/after_frame.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/chat_background_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/session_store.h"
#include "domain/chat/message_sender.h"
#include "domain/window/link_opener.h"
#include "features/chat/chat_conversation.h"
#include "features/chat/chat_sending.h"
#include "features/chat/mention_list_model.h"
#include "features/chat/message_list_model.h"

#include <QUrl>

#include <algorithm>
#include <utility>

namespace vt {

namespace {

const QString kWindowTag = QStringLiteral("[聊天]");

} // namespace

ChatWindowController::ChatWindowController(
    ChatConversation& conversation, ChatSending& sending, Services services, QObject* parent)
    : QObject(parent)
    , m_conversation(conversation)
    , m_sending(sending)
    , m_services(services)
    , m_model(new MessageListModel(services.i18n, services.clock, this))
    , m_mentions(new MentionListModel(services.i18n, this))
{
    m_model->setMe(m_conversation.me());
    connect(&m_conversation, &ChatConversation::changed, this, [this] {
        m_model->setMe(m_conversation.me());
        Q_EMIT conversationChanged();
    });
    watchWindow();
    connect(&m_services.backgrounds, &ChatBackgroundRepository::versionChanged, this,
        &ChatWindowController::loadBackground);
    // Connected again: the server may be asked once more, and the list, when it stands at its
    // oldest end, asks at once.
    connect(&m_services.messages, &MessageRepository::pagingRenewed, this, [this] {
        m_serverPaused = false;
        Q_EMIT olderRowsShown();
    });
    loadBackground();
}

ChatWindowController::~ChatWindowController()
{
    // Leaving the conversation ends its voice clip.
    m_services.voice.stop();
}

void ChatWindowController::setRowActions(ChatContentActions* content, ChatMessageActions* actions)
{
    m_content = content;
    m_actions = actions;
}

void ChatWindowController::resend(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    // Only the user's own failed rows carry the mark.
    const Message& message = m_model->messageAt(row);
    if (!MessageSender::isResendable(message, m_conversation.me())) {
        return;
    }
    spawn(m_sending.resend(message), kWindowTag, QStringLiteral("重发"));
}

void ChatWindowController::quote(int row)
{
    if (row >= 0 && row < m_model->rowCount()) {
        m_sending.quote(m_model->messageAt(row));
    }
}

void ChatWindowController::reedit(int row)
{
    if (row >= 0 && row < m_model->rowCount()) {
        m_sending.reedit(m_model->messageAt(row).content());
    }
}

int ChatWindowController::mentionCount() const
{
    // The pill keeps the mentions this page read until they have been on screen or it is
    // tapped. Before entering nothing is known of where they stand: no pill yet.
    return m_entered ? m_pillMentions : 0;
}

bool ChatWindowController::circleAvatar() const
{
    return m_services.session.state().setting.circleAvatar;
}

void ChatWindowController::loadBackground()
{
    const auto choice = m_services.backgrounds.load(m_conversation.id());
    QString source;
    if (!choice.image.isEmpty()) {
        source = choice.image.startsWith(u"http", Qt::CaseInsensitive)
            ? choice.image
            : QUrl::fromLocalFile(choice.image).toString();
    }
    if (source != m_background || choice.filter != m_backgroundVeil) {
        m_background = source;
        m_backgroundVeil = choice.filter && !source.isEmpty();
        Q_EMIT backgroundChanged();
    }
}

bool ChatWindowController::hasMore() const
{
    return m_lastMessages.size() >= m_limit || !m_noMore;
}

void ChatWindowController::watchWindow()
{
    // The previous window stays on screen until the larger one delivers.
    m_window = m_services.messages.watch(m_conversation.id(), m_limit, this);
    connect(m_window.get(), &QueryWatch::resultReady, this, &ChatWindowController::onWindow);
    connect(m_window.get(), &QueryWatch::failed, this,
        [](const QString& error) { log::warn(kWindowTag, u"读取消息失败", error); });
    m_window->start();
}

void ChatWindowController::onWindow()
{
    m_lastMessages = m_window->result();
    m_model->setWindow(m_lastMessages, hasMore());
    Q_EMIT windowDelivered();
    if (std::exchange(m_widened, false)) {
        Q_EMIT olderRowsShown();
    }
    spawn(onIncoming(m_lastMessages), kWindowTag);
}

void ChatWindowController::enter()
{
    spawn(enterNow(), kWindowTag);
}

void ChatWindowController::enterAfterFrame(QQuickWindow* window)
{
    afterNextFrame(window, this, [this] { enter(); });
}

OwnedTask<> ChatWindowController::enterNow()
{
    if (m_enterStarted) {
        co_return;
    }
    m_enterStarted = true;
    const QString id = m_conversation.id();
    const QString myId = m_conversation.me();
    MessageRepository& messages = m_services.messages;
    ConversationRepository& conversations = m_services.conversations;
    ManualUnreadNotifier& manualUnread = m_services.manualUnread;

    const std::optional<Conversation> conversation = co_await conversations.find(id);
    if (!conversation) {
        co_return;
    }
    m_unreadAtEntry = int(conversation->unread());
    Q_EMIT enteredChanged();
    const int isGroup = int(conversation->isGroup());

    const QList<Message> cached = co_await messages.cached(id, m_limit);
    if (cached.isEmpty()) {
        co_await loadHistoryNow();
    } else {
        try {
            co_await messages.refreshNewest(id, isGroup);
        } catch (const ApiException& e) {
            log::warn(kWindowTag, u"补最新消息失败", e.message());
            pauseServer();
        }
    }
    const QStringList senders = co_await messages.unreadSenders(id, myId);
    const std::optional<Conversation> unreadState = co_await conversations.find(id);
    const int mentionsAtEntry = unreadState ? int(unreadState->isAt()) : 0;
    m_pillMentions = mentionsAtEntry;
    if (mentionsAtEntry > 0) {
        // The newest mentioning messages are the unread ones the count stands for.
        const QList<Message> mentioning = co_await messages.mentioning(id, myId);
        for (const Message& m : mentioning) {
            if (m_unseenMentions.size() >= mentionsAtEntry) {
                break;
            }
            if (!m.isMine(myId) && m.localId()) {
                m_unseenMentions.insert(*m.localId());
            }
        }
    }
    if (m_unreadAtEntry > 0 || !senders.isEmpty() || mentionsAtEntry > 0) {
        co_await conversations.markReadLocally(id);
        co_await manualUnread.clear(id);
        for (const QString& sender : senders) {
            co_await messages.reportRead(id, sender, isGroup);
        }
    }
    const QList<Message> seen = co_await messages.cached(id, m_limit);
    // The largest server id of the window counts as seen, whatever the order of send times.
    for (const Message& m : seen) {
        noteSeen(m);
    }
    m_entered = true;
    // The rows the list showed meanwhile count as seen.
    markShownMentionsSeen();
    Q_EMIT enteredChanged();
    Q_EMIT conversationChanged();
}

bool ChatWindowController::isUnseen(const Message& m) const
{
    if (m.serverId()) {
        return *m.serverId() > m_newestServerId;
    }
    return m.localId().value_or(0) > m_newestLocalId;
}

void ChatWindowController::noteSeen(const Message& m)
{
    m_newestServerId = std::max(m_newestServerId, m.serverId().value_or(0));
    if (!m.serverId()) {
        m_newestLocalId = std::max(m_newestLocalId, m.localId().value_or(0));
    }
}

void ChatWindowController::showRows(int newestRow, int oldestRow)
{
    m_shownNewest = std::min(newestRow, oldestRow);
    m_shownOldest = std::max(newestRow, oldestRow);
    if (m_entered) {
        markShownMentionsSeen();
    }
}

void ChatWindowController::markShownMentionsSeen()
{
    if (m_unseenMentions.isEmpty() || m_shownNewest < 0) {
        return;
    }
    const int last = std::min(m_shownOldest, m_model->rowCount() - 1);
    for (int row = m_shownNewest; row <= last; ++row) {
        if (const std::optional<qint64> local = m_model->messageAt(row).localId()) {
            m_unseenMentions.remove(*local);
        }
    }
    if (!m_unseenMentions.isEmpty()) {
        return;
    }
    // All of them seen: the pill goes, and the server hears the mentions were read.
    m_pillMentions = 0;
    Q_EMIT conversationChanged();
    // Plain: the repository's own work (bound to it inside) lands also when the chat closes.
    spawn(&m_services.conversations, m_services.conversations.clearAt(m_conversation.id()),
        kWindowTag);
}

void ChatWindowController::loadHistory()
{
    spawn(loadHistoryNow(), kWindowTag);
}

OwnedTask<> ChatWindowController::loadHistoryNow()
{
    if (m_loadingHistory) {
        co_return;
    }
    m_loadingHistory = true;
    Q_EMIT historyChanged();
    const QString id = m_conversation.id();
    MessageRepository& messages = m_services.messages;
    bool widen = false;
    try {
        const QList<Message> cached = co_await messages.cached(id, m_limit);
        std::optional<HistoryGap> gap;
        if (!cached.isEmpty() && !m_serverPaused) {
            gap = co_await messages.reachedGap(id, cached.constFirst().sendTime());
        }
        if (gap) {
            // A stretch the server holds and the store lacks, reached by the window: asked
            // for first. Whatever the answer, the window then widens over the stored rows
            // below it; a gap that could not be filled stays for later.
            widen = true;
            const auto& stored = m_conversation.stored();
            const int isGroup = int(stored ? stored->isGroup() : cached.constLast().isGroup());
            co_await messages.loadPage(id, isGroup, 1, gap->beforeMsgId);
        } else if (cached.size() >= m_limit) {
            // The store may hold older rows: widen the window first.
            widen = true;
        } else if (!m_noMore && !m_serverPaused) {
            const QString lastId
                = cached.isEmpty() ? QString() : cached.constFirst().msgId().value_or(QString());
            // Below a message where the server's page added nothing, nothing is asked again
            // until the next connection.
            std::optional<Conversation> conversation;
            if (!messages.isSpent(id, lastId)) {
                conversation = co_await m_services.conversations.find(id);
            }
            if (conversation) {
                const int isGroup = int(conversation->isGroup());
                const int page = m_page;
                const MessagePage result = co_await messages.loadPage(id, isGroup, page, lastId);
                ++m_page;
                // A refused page says nothing of the server's end.
                if (!result.hasMore && !result.refused) {
                    m_noMore = true;
                }
                widen = true;
            }
        }
    } catch (const ApiException& e) {
        log::warn(kWindowTag, u"加载历史失败", e.message());
        pauseServer();
    }
    if (widen) {
        m_limit += kWindowStep;
        m_widened = true;
        watchWindow();
    }
    m_loadingHistory = false;
    Q_EMIT historyChanged();
}

void ChatWindowController::pauseServer()
{
    // Offline, or the server refused: nothing more is asked of it until the next connection,
    // so one failure shows one toast, while the stored rows keep coming from the store.
    m_serverPaused = true;
}

OwnedTask<> ChatWindowController::onIncoming(QList<Message> list)
{
    if (list.isEmpty() || !m_entered) {
        co_return;
    }
    const QString myId = m_conversation.me();
    const Message newest = list.constLast();
    if (newest.isMine(myId) || !isUnseen(newest)) {
        co_return;
    }
    // Only other people's messages newer than what the page has seen go on the pill; the
    // mentions among them go on this page's mention pill (read at once below, so not on the
    // list's tag) until they have been on screen.
    int fresh = 0;
    int mentioned = 0;
    QList<Message> unseen;
    for (const Message& m : std::as_const(list)) {
        if (isUnseen(m)) {
            unseen << m;
        }
    }
    for (const Message& m : std::as_const(unseen)) {
        noteSeen(m);
        if (m.isMine(myId)) {
            continue;
        }
        ++fresh;
        if (m.at().contains(myId) && m.localId()) {
            ++mentioned;
            m_unseenMentions.insert(*m.localId());
        }
    }
    if (m_distance > kPillDistance) {
        m_newCount += fresh;
        Q_EMIT newCountChanged();
    }
    if (mentioned > 0) {
        m_pillMentions += mentioned;
        markShownMentionsSeen();
        Q_EMIT conversationChanged();
    }
    const QString id = m_conversation.id();
    MessageRepository& messages = m_services.messages;
    ManualUnreadNotifier& manualUnread = m_services.manualUnread;
    const QString sender = newest.fromUserId();
    const int isGroup = int(newest.isGroup());
    co_await m_services.conversations.markReadLocally(id);
    co_await manualUnread.clear(id);
    co_await messages.reportRead(id, sender, isGroup);
}

void ChatWindowController::clearNewCount()
{
    if (m_newCount != 0) {
        m_newCount = 0;
        Q_EMIT newCountChanged();
    }
}

void ChatWindowController::openMentions()
{
    spawn(openMentionsNow(), kWindowTag);
}

OwnedTask<> ChatWindowController::openMentionsNow()
{
    const QString id = m_conversation.id();
    m_pillMentions = 0;
    m_unseenMentions.clear();
    Q_EMIT conversationChanged();
    co_await m_services.conversations.clearAt(id);
    Q_EMIT mentionPanelRequested();
    const QString myId = m_conversation.me();
    MentionListModel* mentions = m_mentions;
    co_await mentions->load(m_services.messages, id, myId);
}

void ChatWindowController::openLink(const QString& url)
{
    m_services.links.openChatLink(url);
}

} // namespace vt
