/*
 * Builds the choices of the forward picker from the friend and group lists, and gives them a text
 * form and a hash.
 */
#include "data/model/forward_target.h"

#include <QHashFunctions>

namespace vt {

QString ForwardTarget::toString() const
{
    return QStringLiteral("ForwardTarget(%1, %2, isGroup=%3)").arg(id, displayName).arg(isGroup);
}

// Leaves out namePy, as operator== does, so equal targets hash alike.
size_t qHash(const ForwardTarget& target, size_t seed)
{
    return qHashMulti(seed, target.id, target.displayName, target.avatar, target.isGroup);
}

QList<ForwardTarget> buildForwardTargets(const QString& excludeId,
    const QList<ListedContact>& friends, const QList<ListedContact>& groups)
{
    QList<ForwardTarget> targets;
    // Pointers avoid copying the lists. Ids are not checked for repeats: one found in both lists
    // appears twice.
    for (const QList<ListedContact>* list : { &friends, &groups }) {
        for (const ListedContact& entry : *list) {
            if (entry.id.isEmpty() || entry.id == excludeId) {
                continue;
            }
            if (entry.isGroup != 0 && entry.isGroup != 1) {
                continue;
            }
            targets.append(
                { entry.id, entry.displayName, entry.avatar, entry.isGroup, entry.namePy });
        }
    }
    return targets;
}

} // namespace vt
