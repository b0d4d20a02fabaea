/*
 * Loads the marks from one JSON object keyed by conversation id, answers lookups from memory and
 * writes the whole object back after a change. mark() and clearAll() change memory and emit
 * changed() first, then return the task of persist(), whose result is that of the write. The
 * lookups just forward to m_marks.
 */
#include "data/store/cleared_chats_store.h"

#include "core/store/credential_store.h"
#include "core/util/json.h"
#include "data/store/finished_task.h"

namespace vt {

namespace {

const QString kClearedChatsKey = QStringLiteral("clearedChats");

} // namespace

ClearedChatsStore::ClearedChatsStore(CredentialStore& prefs, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
{
    reload();
}

void ClearedChatsStore::reload()
{
    // Built aside and moved in whole, so slots of changed() find a complete set. Entries whose
    // value is not an object are skipped.
    ClearedChatMarks marks;
    if (const auto stored = m_prefs.getJson(kClearedChatsKey)) {
        for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
            if (it.value().isObject()) {
                marks.insert(it.key(), ClearedChat::fromJson(it.value().toObject()));
            }
        }
    }
    m_marks = std::move(marks);
    Q_EMIT changed();
}

QCoro::Task<bool> ClearedChatsStore::mark(
    const QString& conversationId, const QStringList& messageIds, qint64 lastSendTime)
{
    if (conversationId.isEmpty()) {
        return finishedTask(true);
    }
    // Stored ids go in front of the new ones, so the cap in ClearedChat drops the oldest first.
    // The time does not move back: a stored 500 with a given 300 stays 500.
    QStringList ids;
    qint64 last = lastSendTime;
    if (const auto stored = m_marks.markOf(conversationId)) {
        ids = stored->ids();
        if (stored->lastSendTime() >= lastSendTime) {
            last = stored->lastSendTime();
        }
    }
    ids.append(messageIds);
    m_marks.insert(conversationId, ClearedChat(ids, last));
    Q_EMIT changed();
    return persist();
}

bool ClearedChatsStore::hides(const QString& conversationId, const QString& messageId) const
{
    return m_marks.hides(conversationId, messageId);
}

bool ClearedChatsStore::hidesPreview(const QString& conversationId, qint64 lastMessageTime) const
{
    return m_marks.hidesPreview(conversationId, lastMessageTime);
}

QCoro::Task<bool> ClearedChatsStore::clearAll()
{
    // With no marks there is neither a signal nor a write.
    if (m_marks.isEmpty()) {
        return finishedTask(true);
    }
    m_marks.clear();
    Q_EMIT changed();
    return persist();
}

std::optional<ClearedChat> ClearedChatsStore::markOf(const QString& conversationId) const
{
    return m_marks.markOf(conversationId);
}

QCoro::Task<bool> ClearedChatsStore::persist()
{
    QJsonObject all;
    for (auto it = m_marks.all().cbegin(); it != m_marks.all().cend(); ++it) {
        all.insert(it.key(), it->toJson());
    }
    return m_prefs.setJson(kClearedChatsKey, all);
}

} // namespace vt
