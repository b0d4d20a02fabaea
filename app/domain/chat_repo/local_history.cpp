/*
 * Gathers the ids and newest send time of stored messages, records them as cleared, then deletes
 * the messages and blanks the preview.
 */
#include "domain/chat_repo/local_history.h"

#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/cleared_chats_store.h"

#include <algorithm>

namespace vt {

QCoro::Task<> clearLocalHistory(MessageRepository& messages, ClearedChatsStore& cleared,
    ConversationRepository& conversations, QString conversationId)
{
    const QString id = conversationId;
    const QList<Message> rows = co_await messages.cached(id, kClearedIdsKept);
    QStringList ids;
    qint64 newest = 0;
    for (const Message& m : rows) {
        if (m.msgId() && !m.msgId()->isEmpty()) {
            ids << *m.msgId();
        }
        // A row with both ids adds two entries, so ids can outnumber rows.
        if (const auto serverId = m.serverId()) {
            ids << QString::number(*serverId);
        }
        newest = std::max(newest, m.sendTime());
    }
    // Marked before deleting: if this throws, no message has been removed yet.
    co_await cleared.mark(id, ids, newest);
    co_await messages.deleteFor(id);
    co_await conversations.clearPreview(id);
}

} // namespace vt
