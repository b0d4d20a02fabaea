#pragma once

#include "core/util/owned_task.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class Clock;
class ClockTimer;

// "group-<id>" for a room id given with or without the prefix; "" for a blank one.
[[nodiscard]] QString groupConversationIdOfRoom(const QString& roomId);
// The room id of a group conversation: the id without its "group-" prefix.
[[nodiscard]] QString groupRoomIdOfConversation(const QString& conversationId);

// One live group call as the server announced it.
struct GroupCallLive {
    QString conversationId;
    QString roomId; // as the event gave it, trimmed
    QString callId; // may be empty
    QString name; // the group's display name, may be empty
    QString starter; // who started the call, may be empty
    bool started = false; // announced as just started: an invitation
    std::optional<qint64> members; // people in the call, none when unknown

    // What a dismissal remembers: the call id, or the conversation when the call has none.
    [[nodiscard]] QString inviteKey() const { return callId.isEmpty() ? conversationId : callId; }
    bool operator==(const GroupCallLive&) const = default;
    // "GroupCallLive(group-1, call=c1, live=1, 刚开 Team)"
    [[nodiscard]] QString toString() const;
};

[[nodiscard]] size_t qHash(const GroupCallLive& live, size_t seed = 0) noexcept;

// The group calls live in the user's groups, one entry per group conversation in the order
// their calls were first announced, with the invitations the user has already dismissed.
// Entries come from "sfuRoom" events and go with an event that ends the call, a check that
// finds the room empty, the user joining the call, or reset(). While there are entries a
// check of every room runs every 45 s. `changed` follows every change.
class GroupCallPresenceTracker : public QObject {
    Q_OBJECT
public:
    // Whether the room still has members; none when that cannot be told.
    using RoomChecker = std::function<QCoro::Task<std::optional<bool>>(QString roomId)>;

    static constexpr qint64 kVerifyIntervalMs = 45'000;

    GroupCallPresenceTracker(RoomChecker checker, Clock& clock, QObject* parent = nullptr);
    ~GroupCallPresenceTracker() override;

    [[nodiscard]] std::optional<GroupCallLive> liveIn(const QString& conversationId) const;
    // The newest announced call that is an invitation not yet dismissed.
    [[nodiscard]] std::optional<GroupCallLive> pendingInvite() const;
    [[nodiscard]] const QList<GroupCallLive>& entries() const { return m_entries; }
    [[nodiscard]] bool isDismissed(const QString& inviteKey) const
    {
        return m_dismissed.contains(inviteKey);
    }
    [[nodiscard]] bool verifying() const { return m_timer != nullptr; }

    void dismiss(const GroupCallLive& live);
    // The user joined that conversation's call: it is never offered again.
    void onJoinedRoom(const QString& conversationId);
    // One "sfuRoom" event's data; `currentRoomId` is the room of the user's own call, or "".
    void onRoomEvent(const QJsonObject& data, const QString& currentRoomId);
    // Asks the checker about every entry, one after the other, and drops the empty rooms.
    QCoro::Task<> verify();
    // The same, bound to the tracker: for work started and not awaited.
    OwnedTask<> checkRooms();
    // Forgets everything (sign-out).
    void reset();

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] qsizetype indexOf(const QString& conversationId) const;
    bool forget(const QString& conversationId);
    void syncTimer();
    void dropTimer();

    RoomChecker m_checker;
    Clock& m_clock;
    QList<GroupCallLive> m_entries; // in order of first announcement
    QSet<QString> m_dismissed;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace vt
