#pragma once

#include "core/util/owned_task.h"
#include "features/group_call_overlay/group_call_overlay_services.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace vt {

class MessageNotificationPresenter;

// Opens the group-call page for a tapped group-call invitation notification, or for the one
// that launched the application: each invitation at most once per run (keyed by its call id,
// else its conversation), only while it is fresh, and never while a one-to-one call is up.
// The desktop presenter reports no taps and no launch payload, so here it stays idle.
class GroupCallPushHost : public QObject {
    Q_OBJECT
public:
    // The signed-in user's id, "" while none is restored.
    using SelfId = std::function<QString()>;

    GroupCallPushHost(MessageNotificationPresenter& presenter, GroupCallOverlayServices services,
        SelfId selfId, QObject* parent = nullptr);

    // Takes the launch payload, if any, and delivers it.
    OwnedTask<> start();
    // One notification payload (the invitation frame as JSON text).
    OwnedTask<> deliver(QString payload);

    [[nodiscard]] const QSet<QString>& handledKeys() const { return m_handled; }

private:
    MessageNotificationPresenter& m_presenter;
    GroupCallOverlayServices m_services;
    SelfId m_selfId;
    QSet<QString> m_handled; // only grows
};

} // namespace vt
