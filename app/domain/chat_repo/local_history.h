#pragma once

#include <QString>

#include <QCoroTask>

namespace vt {

class ClearedChatsStore;
class ConversationRepository;
class MessageRepository;

// The newest stored messages whose identities go into the cleared mark.
inline constexpr int kClearedIdsKept = 3000;

// Clears a conversation's history on this device: the newest stored messages' ids and their
// largest send time go into the cleared mark (so the server's copies never come back), then
// every stored message goes and the list preview is blanked. The server is not asked.
QCoro::Task<> clearLocalHistory(MessageRepository& messages, ClearedChatsStore& cleared,
    ConversationRepository& conversations, QString conversationId);

} // namespace vt
