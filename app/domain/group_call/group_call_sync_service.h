#pragma once

#include "core/ws/ws_event.h"
#include "core/ws/ws_status.h"

#include <QObject>

#include <QCoroTask>

namespace vt {

class GroupCallHub;
class GroupCallPresenceTracker;
class WsService;

// Takes the "sfuRoom" events off the websocket into the presence tracker and the hub's room,
// and on every new connection checks the tracker's rooms and refreshes the hub's room.
class GroupCallSyncService : public QObject {
    Q_OBJECT
public:
    // `tracker` may be null (an engine without presence).
    GroupCallSyncService(GroupCallHub& hub, WsService& ws, GroupCallPresenceTracker* tracker,
        QObject* parent = nullptr);

    // Registers the handler and follows the connection; only the first call does.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

    // One "sfuRoom" event, as the router hands it over.
    QCoro::Task<> onRoomChanged(WsEvent event);

private:
    void onStatusChanged(WsStatus status);

    GroupCallHub& m_hub;
    WsService& m_ws;
    GroupCallPresenceTracker* m_tracker;
    bool m_started = false;
    WsStatus m_last = WsStatus::idle;
};

} // namespace vt
