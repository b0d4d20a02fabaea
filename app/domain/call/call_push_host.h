#pragma once

#include "core/util/owned_task.h"
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace vt {

class CallController;
class CallSyncService;
class Clock;
class MessageNotificationPresenter;

// Hands tapped or launching incoming-call notifications to the call path, once per call,
// and withdraws the notification once the call stops ringing. The desktop presenter never
// reports a tap or a launch payload, so here it stays idle.
class CallPushHost : public QObject {
    Q_OBJECT
public:
    using SelfId = std::function<QString()>;

    CallPushHost(MessageNotificationPresenter& presenter, CallSyncService& sync,
        CallController& calls, Clock& clock, SelfId selfId, QObject* parent = nullptr);

    // Takes the launch payload, if any.
    QCoro::Task<> start();
    // One notification payload (the call's data object as JSON text).
    OwnedTask<> deliver(QString payloadText);
    OwnedTask<> readLaunchCall();

private:
    void syncIncomingNotice();

    MessageNotificationPresenter& m_presenter;
    CallSyncService& m_sync;
    CallController& m_calls;
    Clock& m_clock;
    SelfId m_selfId;
    QSet<QString> m_handled;
    bool m_delivered = false;
};

} // namespace vt
