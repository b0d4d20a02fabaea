#pragma once

#include "core/util/service_container.h"

#include <QCoroTask>

namespace vt {

// What the session service asks of the subsystems that sit beside it (push registration,
// message notifications, voice playback, calls, chat backgrounds). Tests may replace the
// whole object in the container.
class SessionHooks {
public:
    SessionHooks() = default;
    explicit SessionHooks(ServiceContainer& container);
    virtual ~SessionHooks();
    SessionHooks(const SessionHooks&) = delete;
    SessionHooks& operator=(const SessionHooks&) = delete;

    // Push registration: started once at bootstrap, then made sure of after each sign-in and
    // each connection.
    virtual void startPush();
    virtual QCoro::Task<> ensurePush();
    // Removes the shown message notifications of the account that is being left.
    virtual QCoro::Task<> clearMessageNotifications();
    virtual void stopVoicePlayback();
    // A best-effort hang-up of a running call before signing out or switching account. The
    // call subsystem fills this in; without it there is no call to end.
    virtual QCoro::Task<> hangUpActiveCall() { co_return; }
    // Forgets every conversation's chat background, pictures included.
    virtual QCoro::Task<> clearChatBackgrounds();

protected:
    ServiceContainer* m_container = nullptr;
};

} // namespace vt
