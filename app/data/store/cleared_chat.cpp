/*
 * Builds a cleared-chat mark from an id list or from stored JSON, and turns it back into JSON.
 * fromJson goes through the constructor, so stored ids get the same removal of repeats and the
 * same cap as new ones.
 */
#include "data/store/cleared_chat.h"

#include "core/util/json.h"

#include <QJsonArray>

namespace vt {

ClearedChat::ClearedChat(const QStringList& ids, qint64 lastSendTime)
    : m_lastSendTime(lastSendTime)
{
    m_ids.reserve(ids.size());
    for (const QString& id : ids) {
        if (!m_lookup.contains(id)) {
            m_lookup.insert(id);
            m_ids.append(id);
        }
    }
    // The surplus sits at the front: 3002 unique ids drop the first two. The lookup loses them
    // while m_ids still holds them, so both end up with the same ids.
    if (m_ids.size() > kMaxIds) {
        const qsizetype drop = m_ids.size() - kMaxIds;
        for (qsizetype i = 0; i < drop; ++i) {
            m_lookup.remove(m_ids.at(i));
        }
        m_ids.remove(0, drop);
    }
}

ClearedChat ClearedChat::fromJson(const QJsonObject& map)
{
    QStringList ids;
    const QJsonArray list = json::asList(map.value(QLatin1String("ids")));
    for (const QJsonValue& id : list) {
        ids.append(json::asText(id));
    }
    const QString last = json::asText(map.value(QLatin1String("lastSendTime")));
    return ClearedChat(ids, json::parseInt(QStringView(last).trimmed()).value_or(0));
}

QJsonObject ClearedChat::toJson() const
{
    return QJsonObject {
        { QStringLiteral("ids"), QJsonArray::fromStringList(m_ids) },
        { QStringLiteral("lastSendTime"), m_lastSendTime },
    };
}

} // namespace vt
