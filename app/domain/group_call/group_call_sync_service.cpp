/*
 * Bridges the websocket and the two keepers of group-call state, the presence tracker and the hub.
 * start() hooks up the router and the connection status; from then on a room event goes to the
 * tracker and then to the hub, and each change into connected spawns a check of both.
 */
#include "domain/group_call/group_call_sync_service.h"

#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "core/ws/ws_router.h"
#include "core/ws/ws_service.h"
#include "domain/group_call/group_call_hub.h"
#include "domain/group_call/group_call_presence_tracker.h"

#include <QPointer>

namespace vt {

namespace {

const QString kSyncTag = QStringLiteral("[群通话]");

} // namespace

GroupCallSyncService::GroupCallSyncService(
    GroupCallHub& hub, WsService& ws, GroupCallPresenceTracker* tracker, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_ws(ws)
    , m_tracker(tracker)
{
}

void GroupCallSyncService::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    // Nothing here unregisters the handler, so it can be called after this object is gone; the
    // guarded pointer then makes the event a no-op.
    QPointer<GroupCallSyncService> self(this);
    m_ws.router().registerHandler(
        QStringLiteral("sfuRoom"), [self](const WsEvent& event) -> QCoro::Task<> {
            if (self) {
                co_await self->onRoomChanged(event);
            }
        });
    // The current status first, then every change.
    onStatusChanged(m_ws.status());
    connect(&m_ws, &WsService::statusChanged, this, &GroupCallSyncService::onStatusChanged);
}

void GroupCallSyncService::onStatusChanged(WsStatus status)
{
    // Only the step into connected counts: connected reported twice in a row reconciles once.
    // m_last begins as idle, so starting on a live connection counts as fresh too.
    const bool fresh = status == WsStatus::connected && m_last != WsStatus::connected;
    m_last = status;
    if (!fresh) {
        return;
    }
    spawn(m_hub.onReconnected(), kSyncTag, QStringLiteral("重连后对账"));
    if (m_tracker) {
        spawn(m_tracker->checkRooms(), kSyncTag, QStringLiteral("重连后回查房间"));
    }
}

QCoro::Task<> GroupCallSyncService::onRoomChanged(WsEvent event)
{
    const QString roomId = json::asText(event.data().value(u"room_id"));
    if (roomId.isEmpty()) {
        // Names and sizes only, never the payload.
        log::line(QStringLiteral("[群通话] sfuRoom 事件没有 room_id：")
            + QStringLiteral("%1，data 里 %2 个字段")
                  .arg(event.toString())
                  .arg(event.data().size()));
        co_return;
    }
    // Told before the hub, whose refresh may suspend, so the room id passed here is the one
    // current when the event came in.
    if (m_tracker) {
        m_tracker->onRoomEvent(event.data(), m_hub.currentRoomId());
    }
    co_await m_hub.onRoomChanged(event.intValue(QStringLiteral("epoch")), roomId);
}

} // namespace vt
