#include "domain/group_call/group_call_hub.h"

#include "core/util/log.h"

namespace vt {

void GroupCallHub::clearRoom(const GroupCallHubRoom* room)
{
    if (m_room == room) {
        m_room = nullptr;
    }
}

QString GroupCallHub::currentRoomId() const
{
    return m_room ? m_room->roomId() : QString();
}

QCoro::Task<> GroupCallHub::onRoomChanged(std::optional<qint64> epoch, QString roomId)
{
    GroupCallHubRoom* room = m_room;
    if (room && room->roomId() == roomId) {
        co_await refresh(room, epoch);
    }
}

QCoro::Task<> GroupCallHub::onReconnected()
{
    if (GroupCallHubRoom* room = m_room) {
        co_await refresh(room, std::nullopt);
    }
}

QCoro::Task<> GroupCallHub::refresh(GroupCallHubRoom* room, std::optional<qint64> epoch)
{
    try {
        co_await room->refreshRoomState(epoch);
    } catch (const std::exception& e) {
        // The room's own polling catches up.
        log::line(QStringLiteral("[群通话] 推送对账失败（忽略，回查会补）：")
            + QString::fromUtf8(e.what()));
    }
}

} // namespace vt
