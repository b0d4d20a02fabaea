#pragma once

#include "data/model/listed_contact.h"

#include <QList>
#include <QString>

namespace vt {

// One entry of the forward picker.
struct ForwardTarget {
    QString id;
    QString displayName;
    QString avatar;
    // 0 user, 1 group.
    qint64 isGroup = 0;
    // Pinyin of the name (searched, not compared).
    QString namePy;

    friend bool operator==(const ForwardTarget& a, const ForwardTarget& b)
    {
        return a.id == b.id && a.displayName == b.displayName && a.avatar == b.avatar
            && a.isGroup == b.isGroup;
    }
    // "ForwardTarget(<id>, <name>, isGroup=<0|1>)".
    [[nodiscard]] QString toString() const;
};

[[nodiscard]] size_t qHash(const ForwardTarget& target, size_t seed = 0);

// Friends first, then groups; skips entries without an id, the one equal to `excludeId`, and
// those whose is_group is neither 0 nor 1.
[[nodiscard]] QList<ForwardTarget> buildForwardTargets(const QString& excludeId,
    const QList<ListedContact>& friends, const QList<ListedContact>& groups);

} // namespace vt
