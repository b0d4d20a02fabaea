#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>

namespace vt {

// The call controller's reaction to a peer coming or going. The call subsystem registers
// its implementation in the container; until it does, presence only reaches the stored
// conversation and contact rows.
class PeerPresenceHooks {
public:
    PeerPresenceHooks() = default;
    virtual ~PeerPresenceHooks();
    PeerPresenceHooks(const PeerPresenceHooks&) = delete;
    PeerPresenceHooks& operator=(const PeerPresenceHooks&) = delete;

    virtual QCoro::Task<> peerOnline(QString peerId) = 0;
    virtual QCoro::Task<> peerOffline(QString peerId) = 0;
};

// What stands in while no call subsystem is registered.
class NoPeerPresenceHooks final : public PeerPresenceHooks {
public:
    QCoro::Task<> peerOnline(QString) override { co_return; }
    QCoro::Task<> peerOffline(QString) override { co_return; }
};

} // namespace vt
