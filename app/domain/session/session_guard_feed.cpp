/*
 * Passes the session's signed-in and ready flags to the router's guard; the constructor connects
 * first and then feeds once, and a feed does nothing after either object is gone.
 */
#include "domain/session/session_guard_feed.h"

#include "core/router/session_guard.h"
#include "data/store/session_store.h"

namespace vt {

SessionGuardFeed::SessionGuardFeed(SessionStore& store, SessionGuard& guard, QObject* parent)
    : QObject(parent)
    , m_store(&store)
    , m_guard(&guard)
{
    connect(&store, &SessionStore::stateChanged, this, &SessionGuardFeed::feed);
    feed();
}

void SessionGuardFeed::feed()
{
    if (!m_store || !m_guard) {
        return;
    }
    const SessionState& state = m_store->state();
    m_guard->update(state.signedIn(), state.ready);
}

} // namespace vt
