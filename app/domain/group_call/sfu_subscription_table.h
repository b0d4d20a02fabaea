#pragma once

#include "data/api/sfu_models.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vt {

// One subscription of the receive session: another member's track, on its mid.
struct SfuSubscription {
    QString userId;
    QString trackName;
    QString publisherSessionId;
    QString mid;
};

// A track the room's state says to receive, keyed "<user>|<track>".
struct SfuWantedTrack {
    QString key;
    QString userId;
    QString trackName;
    QString sessionId;
};
using SfuWanted = QList<SfuWantedTrack>;

// What the subscriptions lack (new, or moved to another publisher session) and have too many
// of (gone, or moved).
struct SfuSubscriptionDiff {
    QStringList add;
    QStringList remove;
    [[nodiscard]] bool empty() const { return add.isEmpty() && remove.isEmpty(); }
};

// The room's subscriptions keyed "<user>|<track>", in the order they were made, and what a
// snapshot of the room asks of them.
class SfuSubscriptionTable {
public:
    using Entries = QList<QPair<QString, SfuSubscription>>;

    [[nodiscard]] const Entries& entries() const { return m_entries; }
    [[nodiscard]] const SfuSubscription* find(const QString& key) const;
    // The subscription whose track came on `mid`; none for "".
    [[nodiscard]] const SfuSubscription* ownerOfMid(const QString& mid) const;
    // Replaces the subscription of `key`, or adds it last.
    void put(const QString& key, const SfuSubscription& subscription);
    void remove(const QStringList& keys);
    void clear() { m_entries.clear(); }

    // The other publishers' tracks of `state` (never `selfId`'s), the last of a key winning.
    [[nodiscard]] static SfuWanted wantedOf(const SfuRoomState& state, const QString& selfId);
    [[nodiscard]] SfuSubscriptionDiff diffOf(const SfuWanted& wanted) const;

private:
    [[nodiscard]] int indexOf(const QString& key) const;

    Entries m_entries;
};

} // namespace vt
