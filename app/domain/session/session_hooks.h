#pragma once

#include "core/util/service_container.h"

#include <QCoroTask>

namespace vt {

// What the session service asks of the subsystems that sit beside it (push registration,
// message notifications, voice playback, calls). Each call does nothing until its subsystem
// is wired in here; tests replace the whole object in the container.
class SessionHooks {
public:
    SessionHooks() = default;
    explicit SessionHooks(ServiceContainer& container);
    virtual ~SessionHooks();
    SessionHooks(const SessionHooks&) = delete;
    SessionHooks& operator=(const SessionHooks&) = delete;

    // Push registration: started once at bootstrap, then made sure of after each sign-in and
    // each connection.
    virtual void startPush() { }
    virtual QCoro::Task<> ensurePush() { co_return; }
    // Removes the shown message notifications of the account that is being left.
    virtual QCoro::Task<> clearMessageNotifications() { co_return; }
    virtual void stopVoicePlayback() { }
    // A best-effort hang-up of a running call before signing out or switching account.
    virtual QCoro::Task<> hangUpActiveCall() { co_return; }
    // Forgets every conversation's chat background.
    virtual QCoro::Task<> clearChatBackgrounds();
};

} // namespace vt
