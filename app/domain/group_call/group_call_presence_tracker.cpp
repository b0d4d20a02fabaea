/*
 * Keeps a table of live group calls, fed by room events and thinned out by periodic checks, and
 * picks from it the invitation to offer. An event adds, merges or removes the entry of its
 * conversation, while dismissals are kept apart by invite key, so they outlast the entry. Changes
 * to the table go through syncTimer() or dropTimer() before `changed` is emitted, so listeners
 * find the timer state already matching the entries. Checks wait on the network and work on a copy
 * of the table, which events may alter meanwhile.
 */
#include "domain/group_call/group_call_presence_tracker.h"

#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"

#include <QHashFunctions>

namespace vt {

namespace {

const QString kGroupPrefix = QStringLiteral("group-");
const QString kPresenceTag = QStringLiteral("[群通话]");

// A flag the backend may send as a boolean, a number or a text; none when it is none of
// these.
std::optional<bool> flagOf(const QJsonValue& v)
{
    if (v.isBool()) {
        return v.toBool();
    }
    if (v.isDouble()) {
        return v.toDouble() != 0.0;
    }
    if (v.isString()) {
        // Case and outer blanks do not matter: " TRUE " is true, while "yes" is neither and gives
        // none.
        const QString text = v.toString().trimmed().toLower();
        if (text == u"1" || text == u"true") {
            return true;
        }
        if (text == u"0" || text == u"false") {
            return false;
        }
    }
    // None differs from false: an unreadable `live` makes onRoomEvent() ignore the event, where
    // false would end the call.
    return std::nullopt;
}

} // namespace

QString groupConversationIdOfRoom(const QString& roomId)
{
    const QString id = roomId.trimmed();
    if (id.isEmpty() || id.startsWith(kGroupPrefix)) {
        return id;
    }
    return kGroupPrefix + id;
}

QString groupRoomIdOfConversation(const QString& conversationId)
{
    const QString id = conversationId.trimmed();
    return id.startsWith(kGroupPrefix) ? id.mid(kGroupPrefix.size()) : id;
}

QString GroupCallLive::toString() const
{
    QString text = QStringLiteral("GroupCallLive(") + conversationId + QStringLiteral(", call=")
        + callId + QStringLiteral(", live=") + roomId;
    if (started) {
        text += QStringLiteral(", 刚开");
    }
    if (!name.isEmpty()) {
        text += QLatin1Char(' ') + name;
    }
    return text + QLatin1Char(')');
}

size_t qHash(const GroupCallLive& live, size_t seed) noexcept
{
    // Covers the same fields as operator==, so equal entries hash alike. has_value() is mixed in
    // to keep an unknown member count apart from a stored -1.
    return qHashMulti(seed, live.conversationId, live.roomId, live.callId, live.name, live.starter,
        live.started, live.members.value_or(-1), live.members.has_value());
}

GroupCallPresenceTracker::GroupCallPresenceTracker(
    RoomChecker checker, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_checker(std::move(checker))
    , m_clock(clock)
{
}

GroupCallPresenceTracker::~GroupCallPresenceTracker() = default;

qsizetype GroupCallPresenceTracker::indexOf(const QString& conversationId) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).conversationId == conversationId) {
            return i;
        }
    }
    return -1;
}

std::optional<GroupCallLive> GroupCallPresenceTracker::liveIn(const QString& conversationId) const
{
    const qsizetype i = indexOf(conversationId);
    if (i < 0) {
        return std::nullopt;
    }
    return m_entries.at(i);
}

std::optional<GroupCallLive> GroupCallPresenceTracker::pendingInvite() const
{
    // Walks back from the newest entry and skips dismissed ones: with A then B both started and B
    // dismissed, A is returned.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->started && !m_dismissed.contains(it->inviteKey())) {
            return *it;
        }
    }
    return std::nullopt;
}

void GroupCallPresenceTracker::dismiss(const GroupCallLive& live)
{
    const QString key = live.inviteKey();
    if (m_dismissed.contains(key)) {
        return;
    }
    // Only the key is stored; the entry stays, so liveIn() still reports the call as running.
    m_dismissed.insert(key);
    Q_EMIT changed();
}

void GroupCallPresenceTracker::onJoinedRoom(const QString& conversationId)
{
    const qsizetype i = indexOf(conversationId);
    if (i >= 0) {
        // The key outlives the removed entry, so a later event of the same call may list it again
        // without making it an invitation.
        m_dismissed.insert(m_entries.takeAt(i).inviteKey());
    }
    syncTimer();
    Q_EMIT changed();
}

void GroupCallPresenceTracker::onRoomEvent(const QJsonObject& data, const QString& currentRoomId)
{
    const QString roomId = json::asText(data.value(u"room_id")).trimmed();
    const std::optional<bool> live = flagOf(data.value(u"live"));
    if (roomId.isEmpty() || !live) {
        return;
    }
    // The user's own call is never an invitation.
    if (!currentRoomId.isEmpty() && groupRoomIdOfConversation(currentRoomId) == roomId) {
        return;
    }
    const QString conversationId = groupConversationIdOfRoom(roomId);
    if (!*live) {
        if (forget(conversationId)) {
            syncTimer();
            Q_EMIT changed();
        }
        return;
    }
    // The earlier entry is copied because its slot is overwritten below. Name and starter carry
    // over from any earlier call of the conversation, but `started` and the member count only from
    // the same call. After c1 with started true and 3 members, a bare event for c1 keeps both,
    // while one for c2 yields false and unknown.
    const qsizetype at = indexOf(conversationId);
    const std::optional<GroupCallLive> previous
        = at >= 0 ? std::optional(m_entries.at(at)) : std::nullopt;
    GroupCallLive entry;
    entry.conversationId = conversationId;
    entry.roomId = roomId;
    entry.callId = json::asText(data.value(u"call_id")).trimmed();
    // Two events without a call id compare equal and so count as the same call.
    const bool sameCall = previous && previous->callId == entry.callId;
    entry.name = json::asText(data.value(u"name")).trimmed();
    if (entry.name.isEmpty() && previous) {
        entry.name = previous->name;
    }
    entry.starter = json::asText(data.value(u"starter")).trimmed();
    if (entry.starter.isEmpty() && previous) {
        entry.starter = previous->starter;
    }
    // Once announced as started, the call stays an invitation.
    entry.started
        = flagOf(data.value(u"started")).value_or(false) || (sameCall && previous->started);
    // The default -1 marks a missing count, so a reported 0 is kept as a known value.
    const qint64 members = json::asInt(data.value(u"members"), -1);
    if (members >= 0) {
        entry.members = members;
    } else if (sameCall) {
        entry.members = previous->members;
    }
    if (at >= 0) {
        // Replaced in place, which keeps the order of first announcement that pendingInvite()
        // relies on.
        m_entries[at] = entry;
    } else {
        m_entries.append(entry);
    }
    syncTimer();
    Q_EMIT changed();
}

bool GroupCallPresenceTracker::forget(const QString& conversationId)
{
    const qsizetype i = indexOf(conversationId);
    if (i < 0) {
        return false;
    }
    m_entries.removeAt(i);
    return true;
}

void GroupCallPresenceTracker::dropTimer()
{
    // A tick may be what emptied the table: the timer goes once its signal has returned.
    if (m_timer) {
        m_timer->stop();
        // release() empties m_timer at once, so verifying() turns false and syncTimer() can create
        // a new timer before the old one is deleted.
        m_timer.release()->deleteLater();
    }
}

void GroupCallPresenceTracker::syncTimer()
{
    if (m_entries.isEmpty()) {
        dropTimer();
        return;
    }
    if (m_timer) {
        return; // the period counts from the first entry
    }
    m_timer = m_clock.createTimer(this);
    connect(m_timer.get(), &ClockTimer::timeout, this,
        [this] { spawn(checkRooms(), kPresenceTag, QStringLiteral("回查房间")); });
    m_timer->start(kVerifyIntervalMs);
}

QCoro::Task<> GroupCallPresenceTracker::verify()
{
    return plainTask(checkRooms());
}

OwnedTask<> GroupCallPresenceTracker::checkRooms()
{
    // The loop runs over a copy because forget() and incoming events change m_entries during the
    // waits. Calls announced after this point wait for the next round.
    const QList<GroupCallLive> round = m_entries;
    const RoomChecker checker = m_checker;
    for (const GroupCallLive& entry : round) {
        if (!checker) {
            co_return;
        }
        std::optional<bool> answer;
        try {
            answer = co_await checker(entry.roomId);
        } catch (const std::exception& e) {
            log::line(QStringLiteral("[群通话] 回查房间失败（保持原状）：")
                + QString::fromUtf8(e.what()));
            // One failed request leaves its entry alone and the round goes on with the next room.
            continue;
        }
        // By conversation: an entry an event replaced meanwhile goes too.
        if (answer == false && forget(entry.conversationId)) {
            syncTimer();
            Q_EMIT changed();
        }
    }
}

void GroupCallPresenceTracker::reset()
{
    // Stopped before the early return, so no timer survives a reset. Clearing the dismissals as
    // well means that a call dismissed earlier can be offered again.
    dropTimer();
    if (m_entries.isEmpty() && m_dismissed.isEmpty()) {
        return;
    }
    m_entries.clear();
    m_dismissed.clear();
    Q_EMIT changed();
}

} // namespace vt
