#pragma once

#include <QObject>
#include <QPointer>

namespace vt {

class SessionGuard;
class SessionStore;

// Feeds the router's session guard from the session store: once at once with the current
// state, then on every state change (signed in = a token and a user; ready = the state's
// flag). The guard itself drops updates that change neither flag.
class SessionGuardFeed : public QObject {
    Q_OBJECT
public:
    SessionGuardFeed(SessionStore& store, SessionGuard& guard, QObject* parent = nullptr);

private:
    void feed();

    QPointer<SessionStore> m_store;
    QPointer<SessionGuard> m_guard;
};

} // namespace vt
