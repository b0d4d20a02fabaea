#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace vt {

struct MessageNotification;

// Push data: a flat map of texts ("type", "event", "payload", "contact_id", "title",
// "call_id").
using GroupCallPushData = QHash<QString, QString>;

// One group-call invitation, from push data or from an invitation frame.
struct GroupCallPush {
    QString conversationId; // the group conversation to open
    QString groupName; // as shown (outside::shownName), may be empty
    QString callerName; // as shown, may be empty
    QString callId; // may be empty
    QString payload; // the invitation frame as JSON text, handed back when tapped
    std::optional<QDateTime> sentAt;

    // Still worth ringing: sent at most 120 s before `now`, or when unknown.
    [[nodiscard]] bool isFresh(const QDateTime& now) const;
    // `translate(key, fallback)`: the key's text, or the fallback without translations.
    [[nodiscard]] MessageNotification toNotification(
        const std::function<QString(const QString& key, const QString& fallback)>& translate) const;
};

[[nodiscard]] bool isGroupCallRingPush(const GroupCallPushData& data);
[[nodiscard]] bool isGroupCallEndPush(const GroupCallPushData& data);
// The trimmed "call_id" of the push ("" when missing).
[[nodiscard]] QString groupCallPushIdOf(const GroupCallPushData& data);
[[nodiscard]] std::optional<GroupCallPush> groupCallFromPush(const GroupCallPushData& data);
[[nodiscard]] std::optional<GroupCallPush> groupCallFromSignal(
    const std::optional<QJsonObject>& frame);

} // namespace vt
