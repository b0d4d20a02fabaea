/*
 * Builds an incoming call from a push's flat text map or from an already decoded signal, and a
 * notification from that call. A push must first pass the type and event check; then its "payload"
 * text is decoded as JSON and goes down the same path as a signal, with the push's own contact id
 * and title filling in what the caller data lacks. An empty optional means there is no call to
 * show.
 */
#include "domain/call/incoming_call_push.h"

#include "core/platform/message_notification_presenter.h"
#include "core/util/json.h"
#include "core/util/outside_text.h"

namespace vt {

bool IncomingCallPush::isFresh(const QDateTime& now) const
{
    // The limit is inclusive: a call sent 50 000 ms ago is still fresh, one of 50 001 ms is not. A
    // send time ahead of `now` gives a negative distance and also passes.
    return !sentAt || sentAt->msecsTo(now) <= 50'000;
}

MessageNotification IncomingCallPush::toNotification(
    const std::function<QString(const QString&)>& t) const
{
    MessageNotification n;
    n.conversationId = peerId;
    n.title = peerName.isEmpty() ? t(QStringLiteral("call.incomingUnknown")) : peerName;
    n.body = QLatin1Char('[')
        + t(isVideo ? QStringLiteral("common.videoCalling") : QStringLiteral("common.voiceCalling"))
        + QLatin1Char(']');
    return n;
}

bool isIncomingCallPush(const CallPushData& push)
{
    return push.value(QStringLiteral("type")) == u"webrtc"
        && push.value(QStringLiteral("event")) == u"calling";
}

bool isCallCancelPush(const CallPushData& push)
{
    return push.value(QStringLiteral("type")) == u"webrtc"
        && push.value(QStringLiteral("event")) == u"callCanceled";
}

std::optional<IncomingCallPush> incomingCallFromPush(
    const CallPushData& push, const QString& selfId)
{
    if (!isIncomingCallPush(push)) {
        return std::nullopt;
    }
    const QString text = push.value(QStringLiteral("payload"));
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QJsonObject> decoded = json::decodeObject(text.toUtf8());
    if (!decoded) {
        return std::nullopt;
    }
    return incomingCallFromSignal(decoded, selfId, push.value(QStringLiteral("contact_id")),
        push.value(QStringLiteral("title")));
}

std::optional<IncomingCallPush> incomingCallFromSignal(const std::optional<QJsonObject>& data,
    const QString& selfId, const QString& fallbackPeerId, const QString& fallbackName)
{
    const QJsonObject map = data.value_or(QJsonObject());
    const QJsonObject extends = json::asMap(map.value(u"extends"));
    // An empty map skips this check, so a call can still be built from the fallbacks alone.
    if (!map.isEmpty()
        && (json::asText(map.value(u"type")) != u"webrtc"
            || json::asText(extends.value(u"event")) != u"calling")) {
        return std::nullopt;
    }
    const QJsonObject from = json::asMap(map.value(u"fromUser"));
    QString peerId = json::asText(json::firstPresent(from, { u"id", u"user_id" }));
    QString peerName = outside::shownName(
        json::asText(json::firstPresent(from, { u"displayName", u"realname" })));
    // Compared before the fallback id is filled in: only the caller named in the data counts.
    if (!selfId.isEmpty() && !peerId.isEmpty() && selfId == peerId) {
        return std::nullopt; // this user's own call, echoed to his other devices
    }
    if (peerId.isEmpty()) {
        peerId = fallbackPeerId.trimmed();
    }
    if (peerName.isEmpty()) {
        peerName = outside::shownName(fallbackName);
    }
    IncomingCallPush call;
    call.peerId = peerId;
    call.peerName = peerName;
    call.isVideo = json::asInt(extends.value(u"type"), 0) == 1;
    call.payload = map;
    const qint64 sent = json::asInt(map.value(u"sendTime"), 0);
    // A missing or zero time stays unset, which isFresh() takes as fresh.
    if (sent >= 1) {
        call.sentAt = QDateTime::fromMSecsSinceEpoch(sent);
    }
    return call;
}

} // namespace vt
