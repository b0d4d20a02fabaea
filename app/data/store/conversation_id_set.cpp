/*
 * Holds an ordered id list beside a hash set for quick lookups, both loaded once in the
 * constructor. add(), removeOne() and removeAll() return a finished true task when nothing would
 * change. Otherwise they build the new list and hand it to publishAndWrite(), which replaces both
 * members, emits changed() and returns the task of the write.
 */
#include "data/store/conversation_id_set.h"

#include "core/store/credential_store.h"
#include "core/util/json.h"
#include "data/store/finished_task.h"

namespace vt {

ConversationIdSet::ConversationIdSet(CredentialStore& prefs, QString key, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_key(std::move(key))
{
    // No stored value reads as empty text. Empty and repeated ids are dropped, so m_ids and
    // m_lookup hold the same ids from the start.
    const QString text = m_prefs.getString(m_key).value_or(QString());
    if (const auto stored = json::decodeArray(text.toUtf8())) {
        for (const QJsonValue& item : *stored) {
            const QString id = json::asText(item);
            if (!id.isEmpty() && !m_lookup.contains(id)) {
                m_lookup.insert(id);
                m_ids.append(id);
            }
        }
    }
}

bool ConversationIdSet::contains(const QString& conversationId) const
{
    return m_lookup.contains(conversationId);
}

QCoro::Task<bool> ConversationIdSet::add(const QString& conversationId)
{
    if (conversationId.isEmpty() || m_lookup.contains(conversationId)) {
        return finishedTask(true);
    }
    QStringList ids = m_ids;
    ids.append(conversationId);
    return publishAndWrite(std::move(ids));
}

QCoro::Task<bool> ConversationIdSet::removeOne(const QString& conversationId)
{
    if (!m_lookup.contains(conversationId)) {
        return finishedTask(true);
    }
    QStringList ids = m_ids;
    ids.removeOne(conversationId);
    return publishAndWrite(std::move(ids));
}

QCoro::Task<bool> ConversationIdSet::removeAll()
{
    if (m_ids.isEmpty()) {
        return finishedTask(true);
    }
    return publishAndWrite({});
}

QCoro::Task<bool> ConversationIdSet::publishAndWrite(QStringList ids)
{
    // Both members are replaced before changed(), so a slot that calls ids() or contains() sees
    // the same set.
    m_ids = std::move(ids);
    m_lookup = QSet<QString>(m_ids.cbegin(), m_ids.cend());
    Q_EMIT changed();
    return m_prefs.setString(
        m_key, QString::fromUtf8(json::encode(QJsonArray::fromStringList(m_ids))));
}

} // namespace vt
