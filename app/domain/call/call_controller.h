#pragma once

#include "domain/call/call_session.h"
#include "domain/call/call_signal.h"
#include "domain/call/call_view_state.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vt {

// The one-to-one call as the rest of the app sees it: its state, placing, answering and
// ending a call, and the signals and presence that reach it. The composition registers the
// real controller; a container it did not build answers with one that has no calls.
class CallController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CallController() override = default;

    [[nodiscard]] CallPhase phase() const { return viewState().session.phase; }
    [[nodiscard]] const CallSession& session() const { return viewState().session; }
    [[nodiscard]] virtual const CallViewState& viewState() const = 0;
    // True while the call page is on screen.
    [[nodiscard]] virtual bool pageOpen() const = 0;

    // callType: 0 voice, 1 video. Refuses with a toast when it cannot start.
    virtual QCoro::Task<> start(QString peerAvatar, QString peerId, QString peerName,
        bool simpleChatAllowed, int callType, bool callsEnabled)
        = 0;
    virtual QCoro::Task<> accept() = 0;
    virtual QCoro::Task<> hangup() = 0;
    // One signal of the "webrtc" events (or of a pushed call).
    virtual QCoro::Task<> remote(CallSignal signal, bool pageOpen) = 0;
    virtual QCoro::Task<> peerOnline(QString peerId) = 0;
    virtual QCoro::Task<> peerOffline(QString peerId) = 0;
    // Before the user signs out or switches account: a call under way is hung up, its
    // hang-up posted while the session still holds.
    virtual QCoro::Task<> leave() = 0;

Q_SIGNALS:
    void phaseChanged();
    void viewStateChanged();
};

} // namespace vt
