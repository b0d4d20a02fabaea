/*
 * Converts call signals between JSON and CallSignal in both directions. Incoming data goes through
 * parseCallSignal, which finds the sender and ids and leaves the rest to fromExtends; outgoing
 * requests come from buildSignalRequest. ICE candidates travel as JSON text inside a string field,
 * so encodeIceCandidate and decodeIceCandidate handle that inner layer.
 */
#include "domain/call/call_signal.h"

#include "core/util/json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vt {

namespace {

// An absent number becomes an empty string, which keeps the key in the request and stays distinct
// from a real 0.
QJsonValue orEmpty(std::optional<qint64> value)
{
    return value ? QJsonValue(*value) : QJsonValue(QString());
}

} // namespace

// Missing numbers fall back to 0, so a signal without a code reads as callcode::none. The strings
// are taken by value and moved, because they come from outside the extends object.
CallSignal CallSignal::fromExtends(const QJsonObject& extends, QString avatar, QString fromUserId,
    QString fromUserName, QString id, QString msgId)
{
    CallSignal s;
    s.event = json::asText(extends.value(u"event"));
    s.code = int(json::asInt(extends.value(u"code"), 0));
    s.status = int(json::asInt(extends.value(u"status"), 0));
    s.type = int(json::asInt(extends.value(u"type"), 0));
    s.sdp = json::asText(extends.value(u"sdp"));
    s.iceCandidate = decodeIceCandidate(extends.value(u"iceCandidate"));
    s.isMobile = json::asBool(extends.value(u"isMobile"), false);
    s.id = std::move(id);
    s.msgId = std::move(msgId);
    s.fromUserId = std::move(fromUserId);
    s.fromUserName = std::move(fromUserName);
    s.avatar = std::move(avatar);
    return s;
}

QString CallSignal::toString() const
{
    return QStringLiteral("CallSignal(%1, code=%2, status=%3, id=%4, msg=%5)")
        .arg(event)
        .arg(code)
        .arg(status)
        .arg(id, msgId);
}

QJsonObject buildSignalRequest(std::optional<int> code, const QString& event, const QString& id,
    const QString& msgId, std::optional<int> status, const QString& toContactId, int type,
    std::optional<qint64> callTime, const QString& sdp, std::optional<QJsonObject> iceCandidate)
{
    // No candidate and an empty object are treated alike and give an empty string; encoding the
    // empty object would send three nulls instead.
    const bool hasCandidate = iceCandidate && !iceCandidate->isEmpty();
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("msg_id"), msgId },
        { QStringLiteral("toContactId"), toContactId },
        { QStringLiteral("type"), type },
        { QStringLiteral("event"), event },
        { QStringLiteral("status"),
            orEmpty(status ? std::optional<qint64>(*status) : std::nullopt) },
        { QStringLiteral("code"), orEmpty(code ? std::optional<qint64>(*code) : std::nullopt) },
        { QStringLiteral("callTime"), orEmpty(callTime) },
        { QStringLiteral("sdp"), sdp },
        { QStringLiteral("iceCandidate"),
            hasCandidate ? encodeIceCandidate(*iceCandidate) : QString() },
    };
}

// Keeps exactly three keys and drops others. A missing key becomes null, because QJsonObject
// leaves out an entry whose value is undefined.
QJsonObject normalizeIceCandidate(const QJsonObject& candidate)
{
    const auto take = [&candidate](const char* key) {
        const QJsonValue v = candidate.value(QLatin1StringView(key));
        return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
    };
    return QJsonObject {
        { QStringLiteral("candidate"), take("candidate") },
        { QStringLiteral("sdpMLineIndex"), take("sdpMLineIndex") },
        { QStringLiteral("sdpMid"), take("sdpMid") },
    };
}

QString encodeIceCandidate(const QJsonObject& candidate)
{
    // Written by hand so the keys keep their order on the wire.
    const QJsonObject n = normalizeIceCandidate(candidate);
    // QJsonDocument holds just an array or object at the top, so the value is wrapped in an array
    // and the brackets are cut off again: 0 becomes [0] and then 0. Strings get their quotes and
    // escapes this way.
    const auto value = [&n](const char* key) {
        QJsonDocument doc(QJsonArray { n.value(QLatin1StringView(key)) });
        QByteArray text = doc.toJson(QJsonDocument::Compact);
        return QString::fromUtf8(text.mid(1, text.size() - 2));
    };
    // The three texts go into one arg call, which replaces the markers in a single pass; with
    // chained calls a "%2" inside the candidate text would be replaced as well. A missing
    // sdpMLineIndex comes out as null.
    return QStringLiteral("{\"candidate\":%1,\"sdpMLineIndex\":%2,\"sdpMid\":%3}")
        .arg(value("candidate"), value("sdpMLineIndex"), value("sdpMid"));
}

// Accepts both a plain object and JSON text. Blank or undecodable text and other types give an
// empty object, which CallMachine::remote ignores as no candidate.
QJsonObject decodeIceCandidate(const QJsonValue& value)
{
    if (value.isObject()) {
        return value.toObject();
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            return {};
        }
        return json::decodeObject(text.toUtf8()).value_or(QJsonObject());
    }
    return {};
}

// The call id and message id stand at the top level, while event, code and SDP sit in "extends".
// The sender's id and name may come under either of two keys, tried through firstPresent.
CallSignal parseCallSignal(const QJsonObject& data)
{
    const QJsonObject from = json::asMap(data.value(u"fromUser"));
    const QString fromId = json::asText(json::firstPresent(from, { u"id", u"user_id" }));
    const QString fromName
        = json::asText(json::firstPresent(from, { u"displayName", u"realname" }));
    return CallSignal::fromExtends(json::asMap(data.value(u"extends")),
        json::asText(from.value(u"avatar")), fromId, fromName, json::asText(data.value(u"id")),
        json::asText(data.value(u"msg_id")));
}

} // namespace vt
