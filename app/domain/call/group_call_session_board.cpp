/*
 * Holds one optional session, which readers get only for its own conversation; passing nullopt to
 * setSession clears it and also signals.
 */
#include "domain/call/group_call_session_board.h"

namespace vt {

std::optional<GroupCallSessionView> GroupCallSessionBoard::sessionFor(
    const QString& conversationId) const
{
    if (m_session && m_session->conversationId == conversationId) {
        return m_session;
    }
    return std::nullopt;
}

void GroupCallSessionBoard::setSession(std::optional<GroupCallSessionView> session)
{
    m_session = std::move(session);
    Q_EMIT changed();
}

} // namespace vt
