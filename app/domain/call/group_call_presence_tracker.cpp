/*
 * Keeps at most one live group call per conversation id, signalling when one is set or removed;
 * setLive replaces an earlier entry, and liveIn returns a copy.
 */
#include "domain/call/group_call_presence_tracker.h"

namespace vt {

std::optional<GroupCallLive> GroupCallPresenceTracker::liveIn(const QString& conversationId) const
{
    const auto it = m_live.constFind(conversationId);
    if (it == m_live.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void GroupCallPresenceTracker::setLive(const GroupCallLive& live)
{
    m_live.insert(live.conversationId, live);
    Q_EMIT changed();
}

void GroupCallPresenceTracker::remove(const QString& conversationId)
{
    // Removing an unknown id stays silent.
    if (m_live.remove(conversationId) > 0) {
        Q_EMIT changed();
    }
}

} // namespace vt
