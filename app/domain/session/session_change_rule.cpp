/*
 * Turns session store changes into hook runs: a change is reduced to a user id and a signed-in
 * flag, compared with the last snapshot, and the matching hooks are started without waiting for
 * them.
 */
#include "domain/session/session_change_rule.h"

#include "data/store/session_store.h"
#include "domain/session/session_hooks.h"

namespace vt {

SessionChangeRule::SessionChangeRule(SessionStore& store, SessionHooks& hooks, QObject* parent)
    : QObject(parent)
    , m_store(&store)
    , m_hooks(&hooks)
{
    connect(&store, &SessionStore::stateChanged, this, &SessionChangeRule::onState);
    onState();
}

SessionChangeRule::Decision SessionChangeRule::decide(
    const std::optional<Snapshot>& previous, const Snapshot& next)
{
    // From user 7 to user 9, both signed in, userChanged is true and both flags get set; from 7 to
    // 7 the decision is empty. Without a previous snapshot only next.signedIn decides.
    const bool userChanged = previous && previous->userId != next.userId && next.signedIn;
    if (previous && previous->signedIn == next.signedIn && !userChanged) {
        return {};
    }
    Decision decision;
    decision.signOutSteps = !next.signedIn || userChanged;
    decision.catchUp = next.signedIn;
    return decision;
}

void SessionChangeRule::onState()
{
    if (!m_store || !m_hooks) {
        return;
    }
    const SessionState& state = m_store->state();
    const Snapshot next { state.user ? state.user->userId : QString(), state.signedIn() };
    const Decision decision = decide(m_previous, next);
    m_previous = next;
    if (decision.signOutSteps) {
        m_hooks->start(SessionHooks::Point::SignedOut);
    }
    if (decision.catchUp) {
        m_hooks->start(SessionHooks::Point::SignedIn);
    }
}

} // namespace vt
