#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace vt {

struct MessageNotification;

// A call that reached this device as a push (or a notification's payload) instead of the
// websocket.
struct IncomingCallPush {
    QString peerId;
    QString peerName; // as shown (outside::shownName), may be empty
    bool isVideo = false;
    QJsonObject payload; // the call's "webrtc" data object, empty when there was none
    std::optional<QDateTime> sentAt;

    // Only a payload with a caller can rebuild the call's session.
    [[nodiscard]] bool canRebuildSession() const { return !payload.isEmpty() && !peerId.isEmpty(); }
    // Sent at most 50 seconds before `now` (or when unknown).
    [[nodiscard]] bool isFresh(const QDateTime& now) const;
    [[nodiscard]] MessageNotification toNotification(
        const std::function<QString(const QString&)>& t) const;
};

// A push is a flat map of texts: "type", "event", "payload", "contact_id", "title".
using CallPushData = QHash<QString, QString>;

[[nodiscard]] bool isIncomingCallPush(const CallPushData& push);
[[nodiscard]] bool isCallCancelPush(const CallPushData& push);
[[nodiscard]] std::optional<IncomingCallPush> incomingCallFromPush(
    const CallPushData& push, const QString& selfId);
[[nodiscard]] std::optional<IncomingCallPush> incomingCallFromSignal(
    const std::optional<QJsonObject>& data, const QString& selfId,
    const QString& fallbackPeerId = {}, const QString& fallbackName = {});

} // namespace vt
