#pragma once

#include "core/util/owned_task.h"
#include "domain/call/call_controller.h"
#include "domain/call/call_diagnostics.h"
#include "domain/call/call_machine.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace vt {

class AppI18n;
class CallMediaEngine;
class CallMediaException;
class CallRepository;
class CallTicker;
class CallTones;
class Clock;
class ClockTimer;
class NoticeBus;
class WsService;

// What the controller works with.
struct CallControllerServices {
    CallMediaEngine& engine;
    CallTones& tones;
    CallRepository& repository;
    CallTicker& ticker;
    Clock& clock;
    WsService& ws;
    NoticeBus& notices;
    AppI18n& i18n;
};

// The one owner of the current one-to-one call: it feeds every input into the state machine,
// publishes the call's view state and carries out the machine's effects in order (signals,
// media, tones, the call clock, toasts) while keeping the call's diagnostics.
class OneToOneCallController final : public CallController {
    Q_OBJECT
public:
    static constexpr qint64 kRingTimeoutMs = 45'000;
    static constexpr qint64 kOpenMediaTimeoutMs = 12'000;
    static constexpr qint64 kWebsocketWaitMs = 5'000;
    static constexpr qint64 kLockIdleMs = 120'000;
    static constexpr int kDialTicks = 60;
    // From the accept to the descriptions, and from the answer to a connection that carries
    // media (ICE and DTLS): measured on one machine and across a namespace's veth pair well
    // under two seconds, so a call still connecting after this never will.
    static constexpr qint64 kSecureDeadlineMs = 30'000;

    OneToOneCallController(
        CallControllerServices services, QString selfId = {}, QObject* parent = nullptr);
    ~OneToOneCallController() override;

    [[nodiscard]] const CallViewState& viewState() const override { return m_view; }
    [[nodiscard]] bool pageOpen() const override { return m_pageOpen; }
    void setPageOpen(bool open) { m_pageOpen = open; }
    [[nodiscard]] const CallDiagnostics& diagnostics() const { return m_diagnostics; }
    [[nodiscard]] const CallMachine& machine() const { return m_machine; }

    QCoro::Task<> start(QString peerAvatar, QString peerId, QString peerName,
        bool simpleChatAllowed, int callType, bool callsEnabled) override;
    QCoro::Task<> accept() override;
    QCoro::Task<> hangup() override;
    QCoro::Task<> remote(CallSignal signal, bool pageOpen) override;
    QCoro::Task<> peerOnline(QString peerId) override;
    QCoro::Task<> peerOffline(QString peerId) override;
    QCoro::Task<> leave() override;

    void toggleMicrophone();
    void toggleCamera();
    OwnedTask<> toggleSpeaker();
    OwnedTask<> switchCamera();
    void toggleLayout();
    OwnedTask<> toggleScreenShare(QString sourceId, bool withAudio = false);
    // Back to idle after the call page closed.
    OwnedTask<> reset();
    OwnedTask<> dispose();

    // Another user signed in (or nobody is): the next call starts from a new machine.
    void setSelfId(const QString& selfId);
    // The websocket is connected again: a lock left by a call it missed goes.
    void connectionRestored();

Q_SIGNALS:
    void diagnosticsChanged();
    // The call's media were closed: what they held can be given back.
    void mediaReleased();

private:
    // Runs an outcome: publishes its session, then its effects in order. A hang-up post goes
    // after the local effects; it is awaited only when `awaitHangup`.
    OwnedTask<> doAccept();
    OwnedTask<> dispatch(CallOutcome outcome, bool awaitHangup = false);
    OwnedTask<> apply(CallEffect effect, QString callId);
    void publishSession(const CallSession& session);
    void publishView(const CallViewState& next);
    void trackRecording(const CallSession& session);
    void record(const QString& text);
    void publishDiagnostics();
    void toast(const QString& key);
    void settingsToast(const QString& key);

    OwnedTask<> sendSignal(QJsonObject request, QString callId);
    void queueCandidate(QJsonObject request, QString callId);
    OwnedTask<> drainCandidates();
    OwnedTask<> openMedia(bool video);
    OwnedTask<> createOffer();
    OwnedTask<> acceptRemoteOffer(QString sdp);
    OwnedTask<> applyRemoteAnswer(QString sdp);
    OwnedTask<> failNegotiation(QString step, QString error);
    OwnedTask<> endCall();
    OwnedTask<> stopScreenShare();
    OwnedTask<> sampleStats();
    OwnedTask<bool> waitForWebsocket(qint64 ms);
    QCoro::Task<bool> finishesWithin(QCoro::Task<> task, qint64 ms);
    void syncRingTimer(CallPhase phase);
    void onTick();
    void onConnectionFailed(const CallMediaException& error, const QString& toastKey);
    // The call was accepted, or the answer is in: the connection has kSecureDeadlineMs to carry
    // media (an answer restarts it).
    void startSecureDeadline();
    void secureDeadlinePassed();
    // What the offer and the answer settled for the picture of a video call.
    void settleVideo(const QString& answer, bool weOffered);
    // The engine ended a running share on its own (its capture could not be taken again).
    void onScreenShareEnded();
    // The view with the share's state and whatever local picture the engine now sends.
    void publishSharing(bool sharing);
    void stopTimers();

    CallControllerServices m_s;
    CallMachine m_machine;
    CallDiagnosticsRecorder m_recorder;
    CallViewState m_view;
    CallDiagnostics m_diagnostics;
    std::unique_ptr<ClockTimer> m_ringTimer;
    std::unique_ptr<ClockTimer> m_lockTimer;
    std::unique_ptr<ClockTimer> m_secureTimer;
    QString m_offerSdp; // the offer of this call, ours or the peer's
    bool m_mediaConnected = false;
    bool m_described = false; // both descriptions of this call are set

    CallPhase m_ringPhase = CallPhase::idle;
    int m_dialTicks = 0;
    int m_statsTicks = 0;
    QList<std::pair<QJsonObject, QString>> m_candidates; // request, call id
    bool m_candidatesRunning = false;
    bool m_callEnded = false;
    bool m_sharing = false;
    bool m_pageOpen = false;
    bool m_disposed = false;
};

} // namespace vt
