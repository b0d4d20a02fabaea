#pragma once

#include "data/sfu/sfu_peer_connection.h"
#include "data/sfu/webrtc_sfu_peer_connection.h"

namespace vt {

class Clock;

// Makes one WebrtcSfuPeerConnection per server session, with the call's ICE servers (read
// anew for every connection), the live tracks of the local media and the gathering cap.
class WebrtcSfuConnectionFactory {
public:
    WebrtcSfuConnectionFactory(WebrtcSfuPeerConnection::IceServerSource iceServers,
        SfuTrackLookup lookup, Clock& clock,
        qint64 gatherCapMs = WebrtcSfuPeerConnection::kGatherCapMs)
        : m_iceServers(std::move(iceServers))
        , m_lookup(std::move(lookup))
        , m_clock(clock)
        , m_gatherCapMs(gatherCapMs)
    {
    }

    [[nodiscard]] std::unique_ptr<SfuPeerConnection> operator()() const
    {
        return std::make_unique<WebrtcSfuPeerConnection>(
            m_iceServers, m_lookup, m_clock, m_gatherCapMs);
    }
    [[nodiscard]] SfuConnectionFactory function() const
    {
        return [this] { return (*this)(); };
    }
    // The ICE servers every connection it makes starts with.
    [[nodiscard]] const WebrtcSfuPeerConnection::IceServerSource& iceServers() const
    {
        return m_iceServers;
    }

private:
    WebrtcSfuPeerConnection::IceServerSource m_iceServers;
    SfuTrackLookup m_lookup;
    Clock& m_clock;
    qint64 m_gatherCapMs;
};

} // namespace vt
