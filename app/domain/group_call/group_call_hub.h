#pragma once

#include "core/util/owned_task.h"
#include "domain/group_call/group_call_room_slot.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vt {

// What the hub needs of the room of the running group call.
class GroupCallHubRoom {
public:
    virtual ~GroupCallHubRoom() = default;
    [[nodiscard]] virtual QString roomId() const = 0;
    // Takes a new snapshot unless `epoch` is that of the last one; single-flight in the room.
    virtual QCoro::Task<> refreshRoomState(std::optional<qint64> epoch) = 0;
};

// The one room this client is in, so that "sfuRoom" events and reconnections refresh it.
// Whoever sets the room clears it before the room goes. The running call's controller and
// session reach it as their room slot.
class GroupCallHub : public QObject, public GroupCallRoomSlot {
    Q_OBJECT
public:
    explicit GroupCallHub(QObject* parent = nullptr);
    ~GroupCallHub() override;

    [[nodiscard]] GroupCallHubRoom* room() const { return m_room; }
    void setRoom(GroupCallHubRoom* room);
    // Clears the room only while it is still `room`.
    void clearRoom(const GroupCallHubRoom* room);
    // The room id of the hub's room, "" without one.
    [[nodiscard]] QString currentRoomId() const;

    // The room slot: the running call's room, none while the hub holds none (or another kind).
    [[nodiscard]] SfuRoom* currentRoom() const override;
    void setCurrentRoom(SfuRoom* room) override;

    // Refreshes the hub's room with `epoch` when its id is `roomId`.
    QCoro::Task<> onRoomChanged(std::optional<qint64> epoch, QString roomId);
    // Refreshes the hub's room, if any, without an epoch.
    OwnedTask<> onReconnected();

private:
    class SlotRoom;

    static QCoro::Task<> refresh(
        GroupCallHubRoom* room, std::shared_ptr<SlotRoom> keep, std::optional<qint64> epoch);
    [[nodiscard]] std::shared_ptr<SlotRoom> slotHeld() const;

    GroupCallHubRoom* m_room = nullptr;
    // The running call's room as the hub refreshes it; shared with refreshes in flight.
    std::shared_ptr<SlotRoom> m_slot;
};

} // namespace vt
