/*
 * Sends chat messages by storing each one locally first and posting it afterwards. The public send
 * methods shape type, content, ext and extra; media goes straight to deliver and the others
 * through send, and deliver inserts the row, moves the conversation preview and calls post. A
 * resend skips those steps: it claims the failed row and goes to post, which uploads or sends JSON
 * and then settles the row, marks it failed or deletes it. The sender can be destroyed during an
 * await, so the coroutines that use members afterwards hold a QPointer and test it first.
 */
#include "domain/chat/message_sender.h"

#include "core/net/api_exception.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/api/chat_api.h"
#include "data/db/app_database.h"

#include <QPointer>

namespace vt {

namespace {

// States of a stored message: it starts as going and ends as sent or failed; a resend moves failed
// back to going.
const QString kGoing = QStringLiteral("going");
const QString kSent = QStringLiteral("sent");
const QString kFailed = QStringLiteral("failed");

constexpr QStringView kTag = u"[发送]";

// What a send gives when the sender went away under it (the engine is closing). A row it
// left "going" is turned "failed" by the next start.
SendResult abandoned(Message message)
{
    // Not ok, yet without an error text; the refusals in resend and the failures in post do carry
    // one.
    return SendResult { std::move(message), false, std::nullopt };
}

} // namespace

MessageSender::MessageSender(
    AppDatabase& db, ChatApi& api, Clock& clock, Interrupted interrupted, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_api(api)
    , m_clock(clock)
    , m_messages(db)
    , m_conversations(db, &clock)
    , m_outgoing(db)
{
    // The database runs its work in order, so this lands before any send made here.
    if (interrupted == Interrupted::failOnStart) {
        spawn(this, recoverOnStart(), kTag.toString(), QStringLiteral("未发完的消息没能标为失败"));
    }
}

MessageSender::~MessageSender() = default;

// No caller awaits the outcome, so a std::exception is logged here and the sender works on without
// the recovery.
QCoro::Task<> MessageSender::recoverOnStart()
{
    QPointer<MessageSender> self(this);
    try {
        const int count = co_await m_outgoing.failInterrupted();
        if (self && count > 0) {
            log::info(kTag, u"上次未发完的消息已标为失败", QString::number(count));
        }
    } catch (const std::exception& e) {
        log::warn(kTag, u"未发完的消息没能标为失败", QString::fromUtf8(e.what()));
    }
}

QCoro::Task<int> MessageSender::failInterrupted()
{
    return m_outgoing.failInterrupted();
}

// The ids that the database and the server assign start empty, the client id is a fresh UUID, and
// the time is this client's clock. deliver fills in the local id once the row exists.
Message MessageSender::optimistic(const Conversation& conversation, const UserInfo& user,
    QString type, QString content, QStringList at, QJsonObject ext, QJsonObject extra) const
{
    return Message(std::nullopt, std::nullopt, std::nullopt, uuidV4(), conversation.id(),
        user.userId, user.name(), user.avatar, conversation.id(), QString(), std::move(type),
        std::move(content), m_clock.nowMs(), std::move(at), std::move(ext), conversation.isGroup(),
        1, 0, 0, kGoing, std::move(extra));
}

QCoro::Task<SendResult> MessageSender::sendText(QStringList at, QString text,
    Conversation conversation, UserInfo user, std::optional<Message> quoted, Translate t)
{
    Options options;
    options.at = std::move(at);
    // The quote travels in ext, and buildPayload later reads its msg_id back: quoting a message
    // whose msg_id is "m7" posts "pid": "m7".
    if (quoted) {
        options.ext = outgoing::buildQuote(*quoted, t);
    }
    return send(std::move(text), std::move(conversation), std::move(user), QStringLiteral("text"),
        std::move(options));
}

QCoro::Task<SendResult> MessageSender::sendMedia(
    Conversation conversation, UserInfo user, PickedMedia media)
{
    // post reads localPath and fileName from here to choose and make the upload, and buildPayload
    // reads fileName and fileSize. Options has no place for these keys, so the message is built
    // here instead of in send.
    const QJsonObject extra {
        { QStringLiteral("fileName"), media.fileName },
        { QStringLiteral("fileSize"), media.fileSize },
        { QStringLiteral("localPath"), media.localPath() },
    };
    Message message = optimistic(conversation, user, messageTypeOf(media.kind), media.path, {},
        outgoing::mediaExtends(media), extra);
    return deliver(std::move(message), conversation.isGroup(), std::move(user));
}

QCoro::Task<SendResult> MessageSender::sendSticker(
    Conversation conversation, qint64 fileId, UserInfo user, QString url)
{
    Options options;
    // send drops a value of 0 or less, and the payload then carries file_id 0.
    options.fileId = fileId;
    return send(std::move(url), std::move(conversation), std::move(user), QStringLiteral("emoji"),
        std::move(options));
}

QCoro::Task<SendResult> MessageSender::sendContactCard(
    ContactCard card, Conversation conversation, UserInfo user, Translate t)
{
    Options options;
    options.ext = card.toExt();
    return send(card.content(t), std::move(conversation), std::move(user),
        QStringLiteral("contact"), std::move(options));
}

QCoro::Task<SendResult> MessageSender::sendGroupCallRecord(
    Conversation conversation, UserInfo user, int participants, qint64 seconds, Translate t)
{
    Options options;
    options.ext = outgoing::groupCallExtends(participants, seconds);
    return send(outgoing::callRecordText(t, seconds), std::move(conversation), std::move(user),
        QStringLiteral("webrtc"), std::move(options));
}

// The music and news templates end here with their card already turned into content and ext, so
// this method needs to know no card type.
QCoro::Task<SendResult> MessageSender::sendCard(
    QString type, QString content, QJsonObject ext, Conversation conversation, UserInfo user)
{
    Options options;
    options.ext = std::move(ext);
    return send(std::move(content), std::move(conversation), std::move(user), std::move(type),
        std::move(options));
}

// Not a coroutine itself: it builds the message and hands back deliver's task. optimistic only
// borrows conversation and user, so both are still whole for the deliver call.
QCoro::Task<SendResult> MessageSender::send(
    QString content, Conversation conversation, UserInfo user, QString type, Options options)
{
    QJsonObject extra;
    if (options.fileId > 0) {
        extra.insert(QStringLiteral("file_id"), options.fileId);
    }
    Message message = optimistic(conversation, user, std::move(type), std::move(content),
        std::move(options.at), std::move(options.ext), std::move(extra));
    return deliver(std::move(message), conversation.isGroup(), std::move(user));
}

// Parameters are taken by value so that the coroutine frame owns them across the awaits. The
// insert is not caught: a message that cannot be stored is never posted, and the exception reaches
// the caller.
QCoro::Task<SendResult> MessageSender::deliver(Message message, qint64 isGroup, UserInfo user)
{
    QPointer<MessageSender> self(this);
    // The row exists before the request leaves.
    const qint64 localId = co_await m_messages.insertOptimistic(message);
    message = message.copyWith(localId);
    if (!self) {
        co_return abandoned(std::move(message));
    }
    co_await touchConversation(message);
    if (!self) {
        co_return abandoned(std::move(message));
    }
    co_return co_await post(std::move(message), isGroup, std::move(user));
}

QCoro::Task<> MessageSender::touchConversation(Message message)
{
    // Only the preview moves; a conversation that is not stored stays absent and its unread
    // counts are never touched here.
    DbConversationsCompanion patch;
    patch.lastContent = message.content();
    patch.lastSendTime = message.sendTime();
    patch.lastType = message.type();
    try {
        co_await m_conversations.patchConversation(message.conversationId(), std::move(patch));
    } catch (const std::exception& e) {
        // The preview is cosmetic: the message still goes.
        log::warn(kTag, u"会话预览没能更新", QString::fromUtf8(e.what()));
    }
}

// An empty msg_id counts as none, but a server id of whatever value refuses the row. An empty `me`
// is refused before ownership is compared.
bool MessageSender::isResendable(const Message& message, const QString& me)
{
    const auto nonEmpty = [](const std::optional<QString>& id) { return id && !id->isEmpty(); };
    return !me.isEmpty() && message.isMine(me) && message.isFailed() && message.localId()
        && nonEmpty(message.clientId()) && !message.serverId() && !nonEmpty(message.msgId());
}

// The checks on the caller's copy come first, then the claim on the stored row decides: of two
// resends of one row, only the one whose claim succeeds goes on to post.
QCoro::Task<SendResult> MessageSender::resend(qint64 isGroup, UserInfo user, Message message)
{
    const auto localId = message.localId();
    if (!localId) {
        co_return SendResult { std::move(message), false, kNotStoredError };
    }
    if (!isResendable(message, user.userId)) {
        log::warn(kTag, u"拒绝重发", message.status());
        co_return SendResult { std::move(message), false, kNotResendableError };
    }
    QPointer<MessageSender> self(this);
    // The caller's copy may be stale: another resend of the row may already be under way.
    const bool claimed = co_await m_messages.claimFailed(*localId);
    if (!claimed) {
        log::warn(kTag, u"拒绝重发", QStringLiteral("已在重发或已发出"));
        co_return SendResult { std::move(message), false, kNotResendableError };
    }
    message = message.copyWith(std::nullopt, kGoing);
    if (!self) {
        co_return abandoned(std::move(message));
    }
    co_return co_await post(std::move(message), isGroup, std::move(user));
}

QCoro::Task<SendResult> MessageSender::post(Message message, qint64 isGroup, UserInfo user)
{
    QPointer<MessageSender> self(this);
    const QJsonObject payload = outgoing::buildPayload(message, isGroup, user);
    const QJsonObject& extra = message.extra();
    const QString localPath = json::asText(extra.value(u"localPath"));

    // C++ allows no co_await inside a catch handler, so the handlers only record the error and
    // whether to remove the row; the database work follows after them.
    std::optional<QString> error;
    bool remove = false;
    // Read before the request: a different count afterwards means the local data was wiped while
    // the request was on its way.
    const quint64 wipes = m_db.wipes();
    try {
        QJsonObject data;
        // A file type without a local path goes out as plain JSON.
        if (outgoing::isFileType(message.type()) && !localPath.isEmpty()) {
            // Built before the await: GCC 12 mishandles temporaries inside a co_await.
            const QString fileName = json::asText(extra.value(u"fileName"));
            data = co_await m_api.uploadFile(payload, localPath, fileName);
        } else {
            data = co_await m_api.sendMessage(payload);
        }
        // Tested before m_db is touched. The request has succeeded, so the result is ok even with
        // no sender left to settle the row.
        if (!self) {
            co_return SendResult { std::move(message), true, std::nullopt };
        }
        if (m_db.wipes() != wipes) {
            // Sent for the account that has left since: its row went with its data, and the
            // server's copy is not the next account's to store.
            log::info(kTag, u"成功，但本机数据已清空（换了账号），不写入", message.type());
            co_return SendResult { std::move(message), true, std::nullopt };
        }
        // The status is set to sent, whatever status the reply's JSON carries.
        const Message serverCopy
            = Message::fromServerJson(data, message.conversationId()).copyWith(std::nullopt, kSent);
        // message is passed as a copy: should settle throw, the code after the handlers still
        // needs it.
        Message settled = co_await settle(message, serverCopy);
        log::info(kTag, u"成功", settled.type() + QStringLiteral(" → ") + settled.conversationId());
        co_return SendResult { std::move(settled), true, std::nullopt };
    } catch (const BusinessException& e) {
        // Only business code 401 has the row deleted; the result still carries the message, marked
        // failed.
        remove = e.code() == 401;
        error = e.message();
    } catch (const ApiException& e) {
        error = e.message();
    } catch (const std::exception& e) {
        // Not a REST error (a file that can no longer be read, a failed write): the row must
        // not stay "going" all the same.
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = UnknownApiException::genericMessage();
    }

    // The try block returns on each path that does not throw and each handler sets error, so it
    // holds a value here.
    log::info(kTag, u"失败", *error);
    message = message.copyWith(std::nullopt, kFailed);
    if (!self) {
        co_return SendResult { std::move(message), false, error };
    }
    if (const auto localId = message.localId()) {
        // A failed write is only logged, so the caller gets the error of the send and not the
        // database's.
        try {
            if (remove) {
                co_await m_messages.deleteMessage(*localId);
            } else {
                co_await m_messages.setStatus(*localId, kFailed);
            }
        } catch (const std::exception& e) {
            log::warn(kTag, u"发送结果没能写入本地库", QString::fromUtf8(e.what()));
        }
    }
    co_return SendResult { std::move(message), false, error };
}

QCoro::Task<Message> MessageSender::settle(Message local, Message serverCopy)
{
    const QPointer<MessageSender> self(this);
    if (const auto localId = local.localId()) {
        // This path returns the stored result without using a member again, so self need not be
        // tested on it.
        if (auto stored = co_await m_outgoing.settle(*localId, serverCopy)) {
            co_return std::move(*stored);
        }
    }
    // The row is gone: store the server's copy by its ids, as any other message. A child
    // window that shared it may have closed meanwhile, taking this sender with it.
    Message merged = local.overlayWith(serverCopy);
    if (!self) {
        co_return merged;
    }
    QList<Message> batch;
    batch << merged;
    co_await m_messages.upsertMessages(std::move(batch));
    co_return merged;
}

} // namespace vt
