/*
 * Answers lookups in a hash of marks by conversation id; a conversation without a mark hides
 * nothing.
 */
#include "data/store/cleared_chat_marks.h"

namespace vt {

bool ClearedChatMarks::hides(const QString& conversationId, const QString& messageId) const
{
    if (messageId.isEmpty()) {
        return false;
    }
    const auto it = m_marks.constFind(conversationId);
    return it != m_marks.cend() && it->contains(messageId);
}

bool ClearedChatMarks::hidesPreview(const QString& conversationId, qint64 lastMessageTime) const
{
    const auto it = m_marks.constFind(conversationId);
    // A mark with no send time holds 0, so the >= 1 test keeps a last message time of 0 from
    // matching it.
    return it != m_marks.cend() && lastMessageTime >= 1 && lastMessageTime == it->lastSendTime();
}

std::optional<ClearedChat> ClearedChatMarks::markOf(const QString& conversationId) const
{
    if (auto it = m_marks.constFind(conversationId); it != m_marks.cend()) {
        return *it;
    }
    return std::nullopt;
}

// Replaces an earlier mark of the same conversation; merging old and new ids is left to the
// caller.
void ClearedChatMarks::insert(const QString& conversationId, ClearedChat mark)
{
    m_marks.insert(conversationId, std::move(mark));
}

} // namespace vt
