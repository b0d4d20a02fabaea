#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace vt {

// One call signal as received in a "webrtc" event (or a pushed call). Missing or mistyped
// values read as their defaults.
struct CallSignal {
    QString event;
    int code = 0;
    int status = 0;
    int type = 0;
    QString sdp;
    QJsonObject iceCandidate; // empty when absent
    bool isMobile = false;
    QString id; // the call id
    QString msgId; // the backend's message id
    QString fromUserId;
    QString fromUserName;
    QString avatar;

    [[nodiscard]] static CallSignal fromExtends(const QJsonObject& extends, QString avatar,
        QString fromUserId, QString fromUserName, QString id, QString msgId);
    // True when the signal was sent by the signed-in user (this or another of his devices).
    [[nodiscard]] bool isEchoOf(const QString& selfId) const
    {
        return !selfId.isEmpty() && selfId == fromUserId;
    }
    // "CallSignal(<event>, code=<n>, status=<n>, id=<id>, msg=<msgId>)"
    [[nodiscard]] QString toString() const;
};

// The body posted to the peer. Every absent value goes as the empty text.
[[nodiscard]] QJsonObject buildSignalRequest(std::optional<int> code, const QString& event,
    const QString& id, const QString& msgId, std::optional<int> status, const QString& toContactId,
    int type, std::optional<qint64> callTime = std::nullopt, const QString& sdp = {},
    std::optional<QJsonObject> iceCandidate = std::nullopt);

// Exactly "candidate", "sdpMLineIndex" and "sdpMid" (a missing one as null).
[[nodiscard]] QJsonObject normalizeIceCandidate(const QJsonObject& candidate);
[[nodiscard]] QString encodeIceCandidate(const QJsonObject& candidate);
// An object as it is, a JSON text of an object decoded, anything else an empty map.
[[nodiscard]] QJsonObject decodeIceCandidate(const QJsonValue& value);

// The signal of a "webrtc" event's data object.
[[nodiscard]] CallSignal parseCallSignal(const QJsonObject& data);

} // namespace vt
