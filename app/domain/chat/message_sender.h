#pragma once

#include "core/media/picked_media.h"
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"
#include "data/model/conversation.h"
#include "data/model/message.h"
#include "data/model/user_info.h"
#include "domain/chat/contact_card.h"
#include "domain/chat/conversation_rules.h"
#include "domain/chat/outgoing_payload.h"
#include "domain/chat/outgoing_store.h"
#include "domain/chat/send_result.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace vt {

class AppDatabase;
class ChatApi;
class Clock;

// The one road out for chat messages. A send stores the message at once as "going" (the
// chat shows it from the database's change stream), moves the conversation's preview to it,
// posts it (as JSON, or as one multipart upload with its file) and settles the row: "sent"
// with the server's copy laid over it, "failed", or deleted when the server answers business
// code 401. Keeps no state between calls; sends in flight are independent.
//
// Failures of the post never escape: they come back as a result that is not ok (REST errors
// have already been shown by the REST layer). A failure to store the message at all does.
class MessageSender : public QObject {
    Q_OBJECT
public:
    using Translate = ConversationRules::Translate;

    // What a new sender does with the sends left "going": the main window's marks them failed
    // (an earlier run ended with them); a child window's leaves them, for they may be the main
    // window's, still on their way.
    enum class Interrupted { failOnStart, leave };

    MessageSender(AppDatabase& db, ChatApi& api, Clock& clock,
        Interrupted interrupted = Interrupted::failOnStart, QObject* parent = nullptr);
    ~MessageSender() override;

    // Text to the conversation; `at` are the mentioned user ids, `quoted` the message replied to.
    QCoro::Task<SendResult> sendText(QStringList at, QString text, Conversation conversation,
        UserInfo user, std::optional<Message> quoted, Translate t);
    // A picked or recorded file, uploaded with the message under its own file name.
    QCoro::Task<SendResult> sendMedia(Conversation conversation, UserInfo user, PickedMedia media);
    // A sticker by its URL; a positive `fileId` travels with it.
    QCoro::Task<SendResult> sendSticker(
        Conversation conversation, qint64 fileId, UserInfo user, QString url);
    QCoro::Task<SendResult> sendContactCard(
        ContactCard card, Conversation conversation, UserInfo user, Translate t);
    // The record of a group call that just ended ("webrtc" with the group-call extends).
    QCoro::Task<SendResult> sendGroupCallRecord(
        Conversation conversation, UserInfo user, int participants, qint64 seconds, Translate t);

    // Shared cards of the music and news features: any card with content(t) and toExt().
    template <typename Card>
    QCoro::Task<SendResult> sendMusicCard(
        const Card& card, Conversation conversation, UserInfo user, Translate t)
    {
        return sendCard(outgoing::kMusicCardType, card.content(t), card.toExt(),
            std::move(conversation), std::move(user));
    }
    template <typename Card>
    QCoro::Task<SendResult> sendNewsCard(
        const Card& card, Conversation conversation, UserInfo user, Translate t)
    {
        return sendCard(outgoing::kNewsCardType, card.content(t), card.toExt(),
            std::move(conversation), std::move(user));
    }
    // A message of a shared-card type with its content and extends.
    QCoro::Task<SendResult> sendCard(
        QString type, QString content, QJsonObject ext, Conversation conversation, UserInfo user);

    // Posts a stored message again (its client id, time, content and extends unchanged); the
    // preview is not touched. A message with no local row, or one that is not resendable, is
    // refused.
    QCoro::Task<SendResult> resend(qint64 isGroup, UserInfo user, Message message);
    // A row this client made that never reached the server: the user's own, "failed", with
    // its client id and without a server id or msg_id. Only such rows are posted again, so a
    // row the server wrote can never make this client upload a file.
    [[nodiscard]] static bool isResendable(const Message& message, const QString& me);

    // Rows left "going" by an earlier run become "failed" (so their bubbles offer a resend).
    // Started once when the sender is made, before any send of its own; answers how many.
    QCoro::Task<int> failInterrupted();

    static inline const QString kNotStoredError = QStringLiteral("这条消息不在本地库里，无法重发");
    static inline const QString kNotResendableError = QStringLiteral("这条消息不能重发");

private:
    struct Options {
        QStringList at;
        QJsonObject ext;
        qint64 fileId = 0;
    };

    [[nodiscard]] Message optimistic(const Conversation& conversation, const UserInfo& user,
        QString type, QString content, QStringList at, QJsonObject ext, QJsonObject extra) const;
    QCoro::Task<SendResult> send(
        QString content, Conversation conversation, UserInfo user, QString type, Options options);
    // Stores the optimistic message, touches the conversation, posts.
    QCoro::Task<SendResult> deliver(Message message, qint64 isGroup, UserInfo user);
    QCoro::Task<> touchConversation(Message message);
    QCoro::Task<SendResult> post(Message message, qint64 isGroup, UserInfo user);
    QCoro::Task<Message> settle(Message local, Message serverCopy);
    QCoro::Task<> recoverOnStart();

    AppDatabase& m_db;
    ChatApi& m_api;
    Clock& m_clock;
    MessageDao m_messages;
    ConversationDao m_conversations;
    OutgoingStore m_outgoing;
};

} // namespace vt
