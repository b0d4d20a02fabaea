/*
 * Stores both session flags before emitting changed(), so listeners read the new pair.
 */
#include "core/router/session_guard.h"

namespace vt {

void SessionGuard::update(bool loggedIn, bool ready)
{
    if (loggedIn == m_loggedIn && ready == m_ready) {
        return;
    }
    m_loggedIn = loggedIn;
    m_ready = ready;
    Q_EMIT changed();
}

} // namespace vt
