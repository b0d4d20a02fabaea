#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace vt {

class SessionStore;
class SessionHooks;

// Starts and stops the per-account work of the other services as the session changes: at
// once with the current state, then on every change. Signing out (or no session at start)
// runs the hooks' SignedOut work; signing in (or a restored session) their SignedIn work; a change
// from one signed-in user to another runs both, in that order. A change of the configuration,
// the settings or the ready flag alone starts nothing.
class SessionChangeRule : public QObject {
    Q_OBJECT
public:
    SessionChangeRule(SessionStore& store, SessionHooks& hooks, QObject* parent = nullptr);

    // What one change calls for.
    struct Decision {
        bool signOutSteps = false;
        bool catchUp = false;
        bool operator==(const Decision&) const = default;
    };
    struct Snapshot {
        QString userId; // empty when no user
        bool signedIn = false;
    };
    [[nodiscard]] static Decision decide(
        const std::optional<Snapshot>& previous, const Snapshot& next);

private:
    void onState();

    QPointer<SessionStore> m_store;
    QPointer<SessionHooks> m_hooks;
    std::optional<Snapshot> m_previous;
};

} // namespace vt
