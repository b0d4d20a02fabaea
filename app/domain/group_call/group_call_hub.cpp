#include "domain/group_call/group_call_hub.h"

#include "core/util/log.h"
#include "domain/group_call/sfu_room.h"

#include <QPointer>

namespace vt {

// The running call's room seen as the hub's room. It may go while a refresh waits, so the
// refresh only reaches it while it is still there.
class GroupCallHub::SlotRoom final : public GroupCallHubRoom {
public:
    explicit SlotRoom(SfuRoom* room)
        : m_room(room)
        , m_roomId(room->roomId())
    {
    }
    [[nodiscard]] SfuRoom* room() const { return m_room.data(); }
    [[nodiscard]] QString roomId() const override { return m_roomId; }
    QCoro::Task<> refreshRoomState(std::optional<qint64> epoch) override
    {
        const QPointer<SfuRoom> room = m_room;
        if (room && !room->isDisposed()) {
            co_await room->refreshRoomState(epoch);
        }
    }

private:
    QPointer<SfuRoom> m_room;
    QString m_roomId;
};

GroupCallHub::GroupCallHub(QObject* parent)
    : QObject(parent)
{
}

GroupCallHub::~GroupCallHub() = default;

void GroupCallHub::setRoom(GroupCallHubRoom* room)
{
    m_slot.reset();
    m_room = room;
}

void GroupCallHub::clearRoom(const GroupCallHubRoom* room)
{
    if (m_room == room) {
        m_room = nullptr;
        m_slot.reset();
    }
}

QString GroupCallHub::currentRoomId() const
{
    return m_room ? m_room->roomId() : QString();
}

SfuRoom* GroupCallHub::currentRoom() const
{
    const std::shared_ptr<SlotRoom> held = slotHeld();
    return held ? held->room() : nullptr;
}

void GroupCallHub::setCurrentRoom(SfuRoom* room)
{
    if (!room) {
        // Only the slot's own room is cleared this way; a room set otherwise stays.
        if (slotHeld()) {
            m_room = nullptr;
            m_slot.reset();
        }
        return;
    }
    if (currentRoom() == room) {
        return;
    }
    m_slot = std::make_shared<SlotRoom>(room);
    m_room = m_slot.get();
}

std::shared_ptr<GroupCallHub::SlotRoom> GroupCallHub::slotHeld() const
{
    return m_slot && m_room == m_slot.get() ? m_slot : nullptr;
}

QCoro::Task<> GroupCallHub::onRoomChanged(std::optional<qint64> epoch, QString roomId)
{
    GroupCallHubRoom* room = m_room;
    if (room && room->roomId() == roomId) {
        std::shared_ptr<SlotRoom> keep = slotHeld();
        co_await refresh(room, std::move(keep), epoch);
    }
}

OwnedTask<> GroupCallHub::onReconnected()
{
    if (GroupCallHubRoom* room = m_room) {
        std::shared_ptr<SlotRoom> keep = slotHeld();
        co_await refresh(room, std::move(keep), std::nullopt);
    }
}

QCoro::Task<> GroupCallHub::refresh(
    GroupCallHubRoom* room, std::shared_ptr<SlotRoom> keep, std::optional<qint64> epoch)
{
    // `keep` holds the slot's stand-in while it refreshes, even if the call ends meanwhile.
    Q_UNUSED(keep);
    try {
        co_await room->refreshRoomState(epoch);
    } catch (const std::exception& e) {
        // The room's own polling catches up.
        log::line(QStringLiteral("[群通话] 推送对账失败（忽略，回查会补）：")
            + QString::fromUtf8(e.what()));
    }
}

} // namespace vt
