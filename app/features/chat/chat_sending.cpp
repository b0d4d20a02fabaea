#include "features/chat/chat_sending.h"

#include "core/audio/video_length.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/notify/notice_bus.h"
#include "core/ui/dialogs.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/session_store.h"
#include "domain/chat/message_sender.h"
#include "domain/chat/outgoing_payload.h"
#include "domain/chat/speak_rule.h"
#include "domain/chat_repo/local_history.h"

#include <QPointer>
#include <QQuickItem>

#include <algorithm>

namespace vt {

namespace {

const QString kChatSendingTag = QStringLiteral("[聊天]");

} // namespace

ChatSending::ChatSending(QString conversationId, Services services, QObject* parent)
    : QObject(parent)
    , m_conversationId(std::move(conversationId))
    , m_services(services)
{
}

ConversationRules::Translate ChatSending::translator() const
{
    const AppI18n& i18n = m_services.i18n;
    return [&i18n](const QString& key) { return i18n.t(key); };
}

QString ChatSending::quoteText() const
{
    if (!m_quoted) {
        return QString();
    }
    return outgoing::buildQuote(*m_quoted, translator()).value(u"content").toString();
}

std::optional<GroupMember> ChatSending::quoteAuthor() const
{
    if (!m_quoted) {
        return std::nullopt;
    }
    return GroupMember { m_quoted->fromUserId(), m_quoted->fromUserName(),
        m_quoted->fromUserAvatar(), {}, 0, 0, 0 };
}

void ChatSending::quote(const Message& message)
{
    m_quoted = message;
    Q_EMIT quoteChanged();
}

void ChatSending::clearQuote()
{
    if (m_quoted) {
        m_quoted.reset();
        Q_EMIT quoteChanged();
    }
}

void ChatSending::reedit(const QString& text)
{
    m_reedit = text;
    Q_EMIT reeditChanged();
}

void ChatSending::reeditConsumed()
{
    if (m_reedit) {
        m_reedit.reset();
        Q_EMIT reeditChanged();
    }
}

QCoro::Task<std::optional<ChatSending::Target>> ChatSending::target()
{
    return targetOf(m_services, m_conversationId);
}

QCoro::Task<std::optional<ChatSending::Target>> ChatSending::targetOf(Services services, QString id)
{
    // The engine's own: gone when the engine went during the lookup, and the other services
    // with it (the page is not waited for: a send outlives it).
    const QPointer<ConversationRepository> engine(&services.conversations);
    const std::optional<Conversation> conversation = co_await services.conversations.find(id);
    if (!engine || !conversation) {
        co_return std::nullopt;
    }
    const std::optional<UserInfo>& user = services.session.state().user;
    if (!user) {
        co_return std::nullopt;
    }
    co_return Target { *conversation, *user };
}

QCoro::Task<bool> ChatSending::sendText(QString text, QStringList atIds)
{
    // The user has sent it: it goes even when the page closes meanwhile, so what the send
    // needs is taken now, the quote included. A plain task with a guard on purpose: only the
    // page's own touches (the quote, the scroll) wait on the page.
    QPointer<ChatSending> self(this);
    MessageSender& sender = m_services.sender;
    const ConversationRules::Translate t = translator();
    std::optional<Message> quoted = m_quoted;
    const std::optional<Target> to = co_await targetOf(m_services, m_conversationId);
    if (!to) {
        co_return false;
    }
    if (self) {
        // Taken before the send leaves, so the quote goes with this message only.
        quoted = std::exchange(m_quoted, std::nullopt);
        if (quoted) {
            Q_EMIT quoteChanged();
        }
    }
    const SendResult result = co_await sender.sendText(
        std::move(atIds), std::move(text), to->conversation, to->user, std::move(quoted), t);
    if (self && result.ok) {
        Q_EMIT scrollToNewestRequested();
    }
    co_return true;
}

OwnedTask<bool> ChatSending::sendMedia(PickedMedia media)
{
    PickedMedia file = co_await m_services.compressor.compress(std::move(media));
    if (file.kind == MediaKind::video && file.duration <= 0) {
        // Pickers do not say how long a video is: read it from the file.
        const QString path = file.localPath();
        const std::optional<int> seconds = co_await m_services.videoLength.seconds(path);
        file.duration = seconds.value_or(0);
    }
    const qint64 limitMb = m_services.session.state().config.maxUploadMb();
    // The file on disk decides when the picker's figure is smaller.
    const qint64 size = std::max(file.fileSize, SystemMediaPicker::sizeOf(file.localPath()));
    if (size > limitMb * kMegabyte) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("message.fileLimit"))
            + QString::number(limitMb) + QStringLiteral(" M"));
        co_return false;
    }
    if (file.kind == MediaKind::video && file.duration > kLongestVideoSeconds) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("chat.videoLimit")));
        co_return false;
    }
    const std::optional<Target> to = co_await target();
    if (!to) {
        co_return false;
    }
    MessageSender& sender = m_services.sender;
    const SendResult result = co_await sender.sendMedia(to->conversation, to->user, file);
    if (result.ok) {
        Q_EMIT scrollToNewestRequested();
    }
    co_return result.ok;
}

QCoro::Task<> ChatSending::sendSticker(text::CustomEmoji sticker)
{
    // Like a text, a sticker the user sent goes even when the page closes meanwhile (a plain
    // task: the guard keeps only the scroll to the page).
    QPointer<ChatSending> self(this);
    MessageSender& sender = m_services.sender;
    const std::optional<Target> to = co_await targetOf(m_services, m_conversationId);
    if (!to) {
        co_return;
    }
    co_await sender.sendSticker(to->conversation, sticker.fileId, to->user, sticker.src);
    if (self) {
        Q_EMIT scrollToNewestRequested();
    }
}

QCoro::Task<> ChatSending::sendContactCard(ContactCard card)
{
    // Like a text, a card the user sent goes even when the page closes meanwhile (a plain
    // task: the guard keeps only the scroll to the page).
    QPointer<ChatSending> self(this);
    MessageSender& sender = m_services.sender;
    const ConversationRules::Translate t = translator();
    const std::optional<Target> to = co_await targetOf(m_services, m_conversationId);
    if (!to) {
        co_return;
    }
    const SendResult result
        = co_await sender.sendContactCard(std::move(card), to->conversation, to->user, t);
    if (self) {
        Q_EMIT scrollToNewestRequested();
    }
    if (!result.ok) {
        log::warn(kChatSendingTag, u"名片发送失败", result.error.value_or(QString()));
    }
}

OwnedTask<> ChatSending::resend(Message message)
{
    const std::optional<Target> to = co_await target();
    if (!to) {
        co_return;
    }
    if (!canSpeak(to->conversation)) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.noSpeakNoSend")));
        co_return;
    }
    MessageSender& sender = m_services.sender;
    co_await sender.resend(to->conversation.isGroup(), to->user, std::move(message));
}

void ChatSending::saveDraft(const QString& text)
{
    // Plain: a save; the draft of a closing page still lands.
    ConversationRepository& conversations = m_services.conversations;
    spawn(&conversations, conversations.saveDraft(m_conversationId, text), kChatSendingTag,
        QStringLiteral("保存草稿"));
}

void ChatSending::clearHistory(QQuickItem* context)
{
    spawn(clearHistoryAsked(context), kChatSendingTag, QStringLiteral("清空聊天记录"));
}

OwnedTask<> ChatSending::clearHistoryAsked(QQuickItem* context)
{
    ConfirmOptions options;
    options.danger = true;
    const QString question = m_services.i18n.t(QStringLiteral("chat.clearRecordTips"));
    const bool ok = co_await m_services.dialogs.showZavixConfirm(context, question, options);
    if (!ok) {
        co_return;
    }
    co_await clearHistoryNow();
}

OwnedTask<> ChatSending::clearHistoryNow()
{
    // The server is never asked: marks keep the cleared messages hidden when they come again.
    co_await clearLocalHistory(
        m_services.messages, m_services.cleared, m_services.conversations, m_conversationId);
    m_services.notices.toast(m_services.i18n.t(QStringLiteral("common.clearOk")));
}

} // namespace vt
