#pragma once

#include "core/util/service_container.h"

#include <QObject>
#include <QStringList>

#include <QCoroTask>

namespace vt {

// The start-up steps that belong to subsystems built after the session (child windows,
// music, chat synchronisation, calls, notices). Each does nothing until its subsystem is
// wired in here; tests replace the whole object in the container.
class StartupHooks : public QObject {
    Q_OBJECT
public:
    explicit StartupHooks(QObject* parent = nullptr);
    explicit StartupHooks(ServiceContainer& container);
    ~StartupHooks() override;

    // True when this engine is a child window, which then runs nothing else of start-up.
    virtual QCoro::Task<bool> runChildWindow(QStringList args);
    // Desktop windows have no orientation to lock.
    virtual QCoro::Task<> lockPortraitOrientation() { co_return; }
    // The music feature's preference store and its optional media-session service.
    virtual QCoro::Task<> initTunoraStore() { co_return; }
    virtual QCoro::Task<> initTunoraAudio() { co_return; }

    // Chat synchronisation (and the sender, whose start fails sends left "going").
    virtual void startChatSync();
    virtual void chatLoggedOut();
    virtual void chatCatchUp();
    // Group-call presence reset and the end of a group-call session (not awaited).
    virtual void resetGroupCalls() { }

    virtual void startCallSync() { }
    virtual void startGroupCallSync() { }
    // The one notice handler of the main window.
    virtual void startNoticeHandler();

protected:
    ServiceContainer* m_container = nullptr;

Q_SIGNALS:
    // The music player's system notification was tapped (true: open the player page).
    void mediaNotificationTapped(bool open);
};

} // namespace vt
