/*
 * Reads friend or group list entries straight from server objects. The list overload runs the
 * single-object one on each element and drops nothing, so results match the input by position,
 * even where an id is empty.
 */
#include "data/model/listed_contact.h"

#include "core/util/json.h"

namespace vt {

ListedContact ListedContact::fromServerJson(const QJsonObject& map)
{
    const QJsonValue groupValue = map.value(QStringLiteral("is_group"));
    ListedContact entry;
    entry.id = json::asText(map.value(QStringLiteral("id")));
    entry.displayName = json::asText(map.value(QStringLiteral("displayName")));
    entry.avatar = json::asText(map.value(QStringLiteral("avatar")));
    entry.namePy = json::asText(map.value(QStringLiteral("name_py")));
    // Absent and null mean 0, a plain contact, while an unreadable value such as "abc" gives -1
    // and stays distinguishable from it.
    entry.isGroup
        = groupValue.isNull() || groupValue.isUndefined() ? 0 : json::asInt(groupValue, -1);
    return entry;
}

QList<ListedContact> ListedContact::fromServerJson(const QList<QJsonObject>& maps)
{
    QList<ListedContact> entries;
    entries.reserve(maps.size());
    for (const QJsonObject& map : maps) {
        entries.append(fromServerJson(map));
    }
    return entries;
}

} // namespace vt
