#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vt {

// The phases of a one-to-one call.
enum class CallPhase { idle, outgoing, incoming, connecting, connected, ended };

// What screens need of the one-to-one call subsystem: its phase and starting an outgoing
// call. Until the call subsystem registers its controller, the container answers with one
// that has no calls and refuses to start one.
class CallController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CallController() override = default;

    [[nodiscard]] virtual CallPhase phase() const = 0;
    // callType: 0 voice, 1 video. Refuses with a toast when it cannot start.
    virtual QCoro::Task<> start(QString peerAvatar, QString peerId, QString peerName,
        bool simpleChatAllowed, int callType, bool callsEnabled)
        = 0;

Q_SIGNALS:
    void phaseChanged();
};

} // namespace vt
