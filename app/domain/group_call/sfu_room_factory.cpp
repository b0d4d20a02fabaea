/*
 * Holds the API, media and clock by reference and passes them to each room it makes, so they must
 * outlive the factory.
 */
#include "domain/group_call/sfu_room_factory.h"

namespace vt {

SfuRoomFactory::SfuRoomFactory(SfuApi& api, SfuConnectionFactory connections,
    SfuLocalMedia& localMedia, Clock& clock, std::function<QString()> selfId,
    std::function<void(const SfuFailure&)> signInExpired)
    : m_api(api)
    , m_connections(std::move(connections))
    , m_localMedia(localMedia)
    , m_clock(clock)
    , m_selfId(std::move(selfId))
    , m_signInExpired(std::move(signInExpired))
{
}

std::unique_ptr<SfuRoom> SfuRoomFactory::make(const QString& roomId, QObject* parent) const
{
    // An empty `m_selfId` gives an empty user id here; calling it would throw
    // std::bad_function_call.
    SfuRoomDeps deps { m_api, m_connections, m_localMedia, m_clock,
        m_selfId ? m_selfId() : QString(), m_signInExpired };
    return std::make_unique<SfuRoom>(std::move(deps), roomId, parent);
}

} // namespace vt
