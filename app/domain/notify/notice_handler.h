#pragma once

#include "core/notify/notice_bus.h"

#include <QObject>

#include <QCoroTask>

namespace vt {

class ServiceContainer;

// The main window's one listener on the notice bus: shows toasts, and for a re-login notice
// shows the reason, stops the websocket and clears the session (the router's session guard
// then shows the sign-in page). Lives in the domain layer because it ends the session.
class NoticeHandler : public QObject {
    Q_OBJECT
public:
    explicit NoticeHandler(ServiceContainer& container);

    // Subscribes to the bus; later calls do nothing. Notices posted before are lost.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

private:
    QCoro::Task<> handle(AppNotice notice);

    ServiceContainer& m_container;
    bool m_started = false;
};

} // namespace vt
