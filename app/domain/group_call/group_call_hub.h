#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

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
// Whoever sets the room clears it before the room goes.
class GroupCallHub : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] GroupCallHubRoom* room() const { return m_room; }
    void setRoom(GroupCallHubRoom* room) { m_room = room; }
    // Clears the room only while it is still `room`.
    void clearRoom(const GroupCallHubRoom* room);
    // The room id of the hub's room, "" without one.
    [[nodiscard]] QString currentRoomId() const;

    // Refreshes the hub's room with `epoch` when its id is `roomId`.
    QCoro::Task<> onRoomChanged(std::optional<qint64> epoch, QString roomId);
    // Refreshes the hub's room, if any, without an epoch.
    QCoro::Task<> onReconnected();

private:
    static QCoro::Task<> refresh(GroupCallHubRoom* room, std::optional<qint64> epoch);

    GroupCallHubRoom* m_room = nullptr;
};

} // namespace vt
