/*
 * Turns a group call ring, arriving as push data or as a signalling frame, into one GroupCallPush,
 * and that into a notification. Both entry points first check the type and event and return none
 * for anything else, then share fromFrame(), which prefers the frame's values to the fallbacks
 * passed in.
 */
#include "domain/group_call/group_call_push.h"

#include "core/platform/message_notification_presenter.h"
#include "core/util/json.h"
#include "core/util/outside_text.h"

namespace vt {

namespace {

constexpr qint64 kFreshMs = 120'000;

QString trimmedText(const QJsonValue& v)
{
    return json::asText(v).trimmed();
}

std::optional<QDateTime> sentAtOf(const QJsonObject& frame)
{
    // A missing, zero or negative time gives none, which isFresh() accepts as fresh.
    const qint64 sent = json::asInt(frame.value(u"sendTime"), 0);
    if (sent > 0) {
        return QDateTime::fromMSecsSinceEpoch(sent);
    }
    return std::nullopt;
}

GroupCallPush fromFrame(const std::optional<QJsonObject>& given, const QString& fallbackCallId,
    const QString& fallbackConversationId, const QString& fallbackGroupName, QString payload)
{
    // Without a frame all lookups below run on empty objects, so the ids and the group name come
    // from the fallbacks and the caller's name has no source.
    const QJsonObject frame = given.value_or(QJsonObject());
    const QJsonObject extends = json::asMap(frame.value(u"extends"));
    const QJsonObject fromUser = json::asMap(frame.value(u"fromUser"));
    GroupCallPush push;
    push.conversationId = trimmedText(frame.value(u"toContactId"));
    if (push.conversationId.isEmpty()) {
        push.conversationId = fallbackConversationId;
    }
    // Names chosen by the group's owner and by the caller: as shown, in the notification and
    // on the page the invitation opens.
    push.groupName = outside::shownName(json::asText(extends.value(u"name")));
    if (push.groupName.isEmpty()) {
        push.groupName = outside::shownName(fallbackGroupName);
    }
    // An empty display name stays empty; only a missing one falls back.
    push.callerName = outside::shownName(
        json::asText(json::firstPresent(fromUser, { u"displayName", u"realname" })));
    // Tries the call id in `extends`, then the frame's own id, then the fallback: with no call_id
    // and an id of "m7" the result is "m7".
    push.callId = trimmedText(extends.value(u"call_id"));
    if (push.callId.isEmpty()) {
        const QString id = trimmedText(frame.value(u"id"));
        push.callId = id.isEmpty() ? fallbackCallId : id;
    }
    push.sentAt = sentAtOf(frame);
    push.payload = std::move(payload);
    return push;
}

} // namespace

bool GroupCallPush::isFresh(const QDateTime& now) const
{
    // The limit is inclusive: a ring sent 120000 ms ago is fresh, one of 120001 ms is not. A send
    // time ahead of `now` gives a negative distance and also passes.
    return !sentAt || sentAt->msecsTo(now) <= kFreshMs;
}

MessageNotification GroupCallPush::toNotification(
    const std::function<QString(const QString& key, const QString& fallback)>& translate) const
{
    MessageNotification n;
    n.conversationId = conversationId;
    n.title = groupName.isEmpty()
        ? translate(QStringLiteral("group.pushTitle"), QStringLiteral("群语音通话"))
        : groupName;
    const QString ring
        = translate(QStringLiteral("group.pushRing"), QStringLiteral("邀请你加入群语音"));
    // With a caller "Ann" the body is "Ann", a space and the ring text; without a name it is the
    // ring text alone.
    n.body = callerName.isEmpty() ? ring : callerName + QLatin1Char(' ') + ring;
    return n;
}

bool isGroupCallRingPush(const GroupCallPushData& data)
{
    return data.value(QStringLiteral("type")) == u"group_call"
        && data.value(QStringLiteral("event")) == u"groupCalling";
}

bool isGroupCallEndPush(const GroupCallPushData& data)
{
    return data.value(QStringLiteral("type")) == u"group_call"
        && data.value(QStringLiteral("event")) == u"groupCallEnded";
}

QString groupCallPushIdOf(const GroupCallPushData& data)
{
    return data.value(QStringLiteral("call_id")).trimmed();
}

std::optional<GroupCallPush> groupCallFromPush(const GroupCallPushData& data)
{
    if (!isGroupCallRingPush(data)) {
        return std::nullopt;
    }
    const QString payload = data.value(QStringLiteral("payload"));
    // Empty, not JSON or not an object: the push's own values alone.
    const std::optional<QJsonObject> frame
        = payload.isEmpty() ? std::nullopt : json::decodeObject(payload.toUtf8());
    // The text is handed on unparsed as well, so the push keeps its payload even when it could not
    // be decoded.
    return fromFrame(frame, groupCallPushIdOf(data),
        data.value(QStringLiteral("contact_id")).trimmed(),
        data.value(QStringLiteral("title")).trimmed(), payload);
}

std::optional<GroupCallPush> groupCallFromSignal(const std::optional<QJsonObject>& frame)
{
    if (!frame) {
        return std::nullopt;
    }
    // In a frame the event sits inside `extends`, whereas push data has it beside the type.
    const QJsonObject extends = json::asMap(frame->value(u"extends"));
    if (json::asText(frame->value(u"type")) != u"group_call"
        || json::asText(extends.value(u"event")) != u"groupCalling") {
        return std::nullopt;
    }
    // A signal has no outer call id or title, so both may end up empty; toNotification() then uses
    // the translated title. The payload is the frame encoded again.
    return fromFrame(frame, QString(), trimmedText(frame->value(u"toContactId")), QString(),
        QString::fromUtf8(json::encode(*frame)));
}

} // namespace vt
