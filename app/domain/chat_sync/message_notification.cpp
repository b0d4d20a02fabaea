/*
 * Turns a message, either stored or arriving as a push, into a notification with a title and a
 * one-line body, or into none. Both entry points drop my own messages, walk a chain of title
 * fallbacks and give up when that chain ends empty. When there is a message, both take its body
 * from notificationBodyOf. Only the stored path is given a conversation, so only there does the
 * mute setting count. The functions keep no state, and translated wording comes through the
 * callback they are passed.
 */
#include "domain/chat_sync/message_notification.h"

#include "core/text/rich_text.h"
#include "core/util/json.h"
#include "core/util/outside_text.h"

namespace vt {

namespace {

// For these types the content is previewed; any other type shows its label instead.
bool previewsAsText(const QString& type)
{
    return type == u"text" || type == u"event" || type == u"location" || type == u"contact";
}

QString typeLabel(const Message& message, const ConversationRules::Translate& t)
{
    // Stays none for a message that is no call, or a call whose ext holds no "type"; otherwise 1
    // gives true and any other value false.
    std::optional<bool> callVideo;
    if (message.type() == u"webrtc") {
        const QJsonValue kind = message.ext().value(u"type");
        if (!kind.isNull() && !kind.isUndefined()) {
            callVideo = json::asInt(kind) == 1;
        }
    }
    return ConversationRules::preview(t, message.type(), callVideo);
}

} // namespace

QString notificationBodyOf(const Message& message, const ConversationRules::Translate& t)
{
    QString text = previewsAsText(message.type()) ? text::previewText(message.content())
                                                  : typeLabel(message, t);
    // A previewed type whose content yields nothing still gets a body, from its label.
    if (text.isEmpty()) {
        text = typeLabel(message, t);
    }
    // Names and texts come from outside: one line, no controls or bidirectional overrides;
    // names also as short as everywhere they are shown.
    text = text::oneLineText(text);
    const QString sender = outside::shownName(message.fromUserName());
    // Group sender "Ann" with text "hi" gives "Ann: hi"; a sender name that is empty once cleaned
    // drops the prefix and its colon.
    if (message.isGroup() == 1 && !sender.isEmpty()) {
        return sender + QStringLiteral(": ") + text;
    }
    return text;
}

std::optional<MessageNotification> messageNotificationOf(
    const std::optional<Conversation>& conversation, const Message& message, const QString& me,
    const ConversationRules::Translate& t)
{
    // With no user id known the ownership test is skipped, and the message counts as someone
    // else's.
    if (!me.isEmpty() && message.isMine(me)) {
        return std::nullopt;
    }
    // An isNotice of 0 means muted; a message without a conversation can't be muted.
    if (conversation && conversation->isNotice() == 0) {
        return std::nullopt;
    }
    // The conversation's name comes first, then the sender's. Each is tested for emptiness after
    // cleaning, so a name that cleans away to nothing also moves on to the next source.
    QString title = conversation
        ? outside::shownName(ConversationRules::displayNameOf(*conversation, t))
        : QString();
    if (title.isEmpty()) {
        title = outside::shownName(message.fromUserName());
    }
    // Only the "system" conversation has a translated title to fall back on; elsewhere an empty
    // title ends in no notification.
    if (title.isEmpty() && message.conversationId() == u"system") {
        title = t(QStringLiteral("user.systemNotice"));
    }
    if (title.isEmpty()) {
        return std::nullopt;
    }
    return MessageNotification { message.conversationId(), title, notificationBodyOf(message, t) };
}

std::optional<MessageNotification> messageNotificationFromPush(
    const PushData& push, const QString& me, const ConversationRules::Translate& t)
{
    std::optional<QJsonObject> payload;
    if (const QString text = push.value(QStringLiteral("payload")); !text.isEmpty()) {
        payload = json::decodeObject(text.toUtf8());
    }
    std::optional<Message> message;
    // Without a decoded payload, message stays none, and the id, title and body below come from
    // the push's own fields.
    if (payload) {
        message = Message::fromServerJson(*payload, Message::conversationIdFor(*payload, me));
    }
    if (message && !me.isEmpty() && message->isMine(me)) {
        return std::nullopt;
    }
    // The message's conversation id wins over "contact_id"; with neither there is no conversation
    // to attach the notification to.
    QString conversationId = message ? message->conversationId() : QString();
    if (conversationId.isEmpty()) {
        conversationId = push.value(QStringLiteral("contact_id")).trimmed();
    }
    if (conversationId.isEmpty()) {
        return std::nullopt;
    }
    // Title order: the payload's contact name, the message's sender, then the push's "title".
    QString title = payload ? outside::shownName(json::asText(
                        json::asMap(payload->value(u"contactInfo")).value(u"displayName")))
                            : QString();
    if (title.isEmpty() && message) {
        title = outside::shownName(message->fromUserName());
    }
    if (title.isEmpty()) {
        title = outside::shownName(push.value(QStringLiteral("title")));
    }
    if (title.isEmpty()) {
        return std::nullopt;
    }
    const QString body = message ? notificationBodyOf(*message, t)
                                 : text::oneLineText(push.value(QStringLiteral("content")));
    return MessageNotification { conversationId, title, body };
}

} // namespace vt
