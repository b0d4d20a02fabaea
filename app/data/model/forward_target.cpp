#include "data/model/forward_target.h"

#include "core/util/json.h"

#include <QHashFunctions>

namespace vt {

QString ForwardTarget::toString() const
{
    return QStringLiteral("ForwardTarget(%1, %2, isGroup=%3)").arg(id, displayName).arg(isGroup);
}

size_t qHash(const ForwardTarget& target, size_t seed)
{
    return qHashMulti(seed, target.id, target.displayName, target.avatar, target.isGroup);
}

QList<ForwardTarget> buildForwardTargets(
    const QString& excludeId, const QList<QJsonObject>& friends, const QList<QJsonObject>& groups)
{
    QList<ForwardTarget> targets;
    for (const QList<QJsonObject>* list : { &friends, &groups }) {
        for (const QJsonObject& map : *list) {
            const QString id = json::asText(map.value(QStringLiteral("id")));
            if (id.isEmpty() || id == excludeId) {
                continue;
            }
            const QJsonValue groupValue = map.value(QStringLiteral("is_group"));
            const qint64 isGroup
                = groupValue.isNull() || groupValue.isUndefined() ? 0 : json::asInt(groupValue, -1);
            if (isGroup != 0 && isGroup != 1) {
                continue;
            }
            targets.append({ id, json::asText(map.value(QStringLiteral("displayName"))),
                json::asText(map.value(QStringLiteral("avatar"))), isGroup,
                json::asText(map.value(QStringLiteral("name_py"))) });
        }
    }
    return targets;
}

} // namespace vt
