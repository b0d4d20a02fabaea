#pragma once

#include "data/sfu/sfu_peer_connection.h"
#include "domain/group_call/sfu_room.h"

#include <QString>

#include <functional>
#include <memory>

namespace vt {

class Clock;
class SfuApi;
class SfuFailure;
class SfuLocalMedia;

// Makes the room of each group call from the engine's services; the signed-in user is read
// when the room is made.
class SfuRoomFactory {
public:
    SfuRoomFactory(SfuApi& api, SfuConnectionFactory connections, SfuLocalMedia& localMedia,
        Clock& clock, std::function<QString()> selfId,
        std::function<void(const SfuFailure&)> signInExpired);

    // `roomId`: the group's conversation id without its "group-" prefix.
    [[nodiscard]] std::unique_ptr<SfuRoom> make(
        const QString& roomId, QObject* parent = nullptr) const;

private:
    SfuApi& m_api;
    SfuConnectionFactory m_connections;
    SfuLocalMedia& m_localMedia;
    Clock& m_clock;
    std::function<QString()> m_selfId;
    std::function<void(const SfuFailure&)> m_signInExpired;
};

} // namespace vt
