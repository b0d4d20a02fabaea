/*
 * Holds the receive subscriptions as an ordered list and compares them with the tracks a room
 * state asks for. wantedOf turns the state into keyed tracks, and diffOf sets these against the
 * entries without changing the table. Applying the result is left to put and remove.
 */
#include "domain/group_call/sfu_subscription_table.h"

#include <QSet>

#include <algorithm>

namespace vt {

int SfuSubscriptionTable::indexOf(const QString& key) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == key) {
            return i;
        }
    }
    return -1;
}

const SfuSubscription* SfuSubscriptionTable::find(const QString& key) const
{
    const int i = indexOf(key);
    // The pointer leads into m_entries, so it must not be kept across a put, remove or clear.
    return i < 0 ? nullptr : &m_entries[i].second;
}

const SfuSubscription* SfuSubscriptionTable::ownerOfMid(const QString& mid) const
{
    // A subscription's mid may itself be empty, and without this test "" would match the first
    // such entry.
    if (mid.isEmpty()) {
        return nullptr;
    }
    for (const auto& [key, sub] : m_entries) {
        if (sub.mid == mid) {
            return &sub;
        }
    }
    return nullptr;
}

void SfuSubscriptionTable::put(const QString& key, const SfuSubscription& subscription)
{
    const int at = indexOf(key);
    if (at >= 0) {
        m_entries[at].second = subscription;
    } else {
        m_entries.append({ key, subscription });
    }
}

void SfuSubscriptionTable::remove(const QStringList& keys)
{
    m_entries.removeIf([&keys](const auto& entry) { return keys.contains(entry.first); });
}

SfuWanted SfuSubscriptionTable::wantedOf(const SfuRoomState& state, const QString& selfId)
{
    SfuWanted wanted;
    for (const SfuRoomMember& m : state.publishers()) {
        if (m.userId == selfId) {
            continue;
        }
        for (const QString& track : m.trackNames) {
            SfuWantedTrack d { m.userId + QLatin1Char('|') + track, m.userId, track, m.sessionId };
            const auto it = std::find_if(wanted.begin(), wanted.end(),
                [&d](const SfuWantedTrack& w) { return w.key == d.key; });
            // A repeated key is overwritten in place: the later session id wins, but the track
            // keeps its first position.
            if (it != wanted.end()) {
                *it = d;
            } else {
                wanted.append(d);
            }
        }
    }
    return wanted;
}

SfuSubscriptionDiff SfuSubscriptionTable::diffOf(const SfuWanted& wanted) const
{
    SfuSubscriptionDiff diff;
    QStringList moved;
    QSet<QString> keys;
    for (const SfuWantedTrack& w : wanted) {
        keys.insert(w.key);
        const SfuSubscription* sub = find(w.key);
        if (!sub) {
            diff.add << w.key;
        } else if (sub->publisherSessionId != w.sessionId) {
            // A track that moved to another session lands in both lists, since the old
            // subscription has to go and a new one has to be made.
            diff.add << w.key;
            moved << w.key;
        }
    }
    diff.remove = moved;
    for (const auto& [key, sub] : m_entries) {
        if (!keys.contains(key)) {
            diff.remove << key;
        }
    }
    return diff;
}

} // namespace vt
