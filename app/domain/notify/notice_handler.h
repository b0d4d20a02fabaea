#pragma once

#include "core/notify/notice_bus.h"
#include "core/util/owned_task.h"

#include <QObject>

#include <QCoroTask>

#include <functional>

namespace vt {

class SessionStore;
class ToastController;
class WsService;

// The main window's one listener on the notice bus: shows toasts, and for a re-login notice
// shows the reason and ends the session (the router's session guard then shows the sign-in
// page). Lives in the domain layer because it ends the session.
class NoticeHandler : public QObject {
    Q_OBJECT
public:
    NoticeHandler(NoticeBus& bus, ToastController& toast, SessionStore& session, WsService& ws,
        QObject* parent = nullptr);

    // Subscribes to the bus; later calls do nothing. Notices posted before are lost.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }
    // How a re-login notice ends the session: the session service's sign-out, so the
    // account's token, local marks, notifications and playback go the same way as on a
    // sign-out by the user. Without one the websocket is stopped and the session cleared.
    using SignOut = std::function<QCoro::Task<>()>;
    void setSignOut(SignOut signOut) { m_signOut = std::move(signOut); }

private:
    OwnedTask<> handle(AppNotice notice);

    NoticeBus& m_bus;
    ToastController& m_toast;
    SessionStore& m_session;
    WsService& m_ws;
    SignOut m_signOut;
    bool m_started = false;
    bool m_signingOut = false;
};

} // namespace vt
