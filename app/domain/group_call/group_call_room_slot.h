#pragma once

namespace vt {

class SfuRoom;

// Where the room of the running call is kept for the presence hub ("sfuRoom" events and
// reconnects refresh it). The hub implements it; the controller only sets and clears its room.
class GroupCallRoomSlot {
public:
    virtual ~GroupCallRoomSlot() = default;
    [[nodiscard]] virtual SfuRoom* currentRoom() const = 0;
    virtual void setCurrentRoom(SfuRoom* room) = 0;
};

} // namespace vt
