/*
 * Runs a one-to-one call around a state machine: the user's start, accept and hang-up, peer
 * signals, engine callbacks and timers ask m_machine for an outcome, and dispatch() publishes its
 * session and carries out its effects. Effects can lead back into dispatch(), as when a signal's
 * reply or opened media yields a further outcome, so the machine may have moved on after a
 * co_await. m_view holds what the page shows and m_recorder the call's timeline. Once m_disposed
 * is set, nothing more is published and new outcomes are dropped, but tones and devices are still
 * shut down.
 */
#include "domain/call/one_to_one_call_controller.h"

#include "core/audio/call_tones.h"
#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/next_emission.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "core/ws/ws_service.h"
#include "data/media/call_media_engine.h"
#include "data/media/call_video_negotiation.h"
#include "data/repo/call_repository.h"
#include "domain/call/call_ticker.h"
#include "domain/call/one_to_one_call_parts.h"

namespace vt {

namespace {

using Kind = CallEffect::Kind;

bool isHangupPost(const CallEffect& e)
{
    return e.kind == Kind::SendSignal && e.event() == u"hangup";
}

} // namespace

OneToOneCallController::OneToOneCallController(
    CallControllerServices services, QString selfId, QObject* parent)
    : CallController(parent)
    , m_s(services)
    , m_machine(std::move(selfId))
    , m_recorder([&clock = services.clock]() { return clock.now(); })
    , m_ringTimer(services.clock.createTimer())
    , m_lockTimer(services.clock.createTimer())
    , m_secureTimer(services.clock.createTimer())
{
    m_ringTimer->setSingleShot(true);
    connect(m_ringTimer.get(), &ClockTimer::timeout, this, [this]() {
        if (!m_disposed) {
            spawn(dispatch(m_machine.ringTimeout()), call_detail::kTag, QStringLiteral("响铃超时"));
        }
    });
    m_secureTimer->setSingleShot(true);
    connect(m_secureTimer.get(), &ClockTimer::timeout, this,
        &OneToOneCallController::secureDeadlinePassed);
    m_lockTimer->setSingleShot(true);
    connect(m_lockTimer.get(), &ClockTimer::timeout, this, [this]() {
        if (m_machine.lock().isLocked()) {
            log::line(QStringLiteral("[通话] 通话锁两分钟没有动静，已释放"));
            m_machine.releaseLock();
        }
    });

    // These callbacks capture `this` although the engine is only borrowed, so the destructor has
    // to clear them.
    CallMediaEngine& engine = m_s.engine;
    engine.onIceCandidate = [this](const QJsonObject& candidate) {
        if (m_disposed) {
            return;
        }
        m_recorder.localCandidate(candidate.value(u"candidate").toString());
        publishDiagnostics();
        spawn(dispatch(m_machine.localIceCandidate(candidate)), call_detail::kTag);
    };
    engine.onConnected = [this]() {
        if (m_disposed) {
            return;
        }
        // Set before the outcome is dispatched: startSecureDeadline() checks this flag and so
        // cannot arm the deadline again for a call that already carries media.
        m_mediaConnected = true;
        m_secureTimer->stop();
        m_recorder.setConnected(true);
        publishDiagnostics();
        spawn(dispatch(m_machine.mediaConnected()), call_detail::kTag);
    };
    engine.onConnectionFailed = [this](const CallMediaException& error) {
        onConnectionFailed(error, QStringLiteral("network.disconnect"));
    };
    engine.onLocalStream = [this]() {
        CallViewState next = m_view;
        next.hasLocalStream = true;
        publishView(next);
    };
    engine.onRemoteStream = [this]() {
        CallViewState next = m_view;
        next.hasRemoteStream = true;
        next.remoteBig = true;
        publishView(next);
    };
    connect(&engine, &CallMediaEngine::screenShareEnded, this, [this] { onScreenShareEnded(); });
}

OneToOneCallController::~OneToOneCallController()
{
    m_disposed = true;
    CallMediaEngine& engine = m_s.engine;
    engine.onIceCandidate = nullptr;
    engine.onConnected = nullptr;
    engine.onConnectionFailed = nullptr;
    engine.onLocalStream = nullptr;
    engine.onRemoteStream = nullptr;
    m_s.ticker.stop();
}

// --- Publishing ---------------------------------------------------------------------------

void OneToOneCallController::publishView(const CallViewState& next)
{
    if (m_disposed) {
        return;
    }
    // Both moves are worked out against the old view, so this must come before the assignment.
    const bool phaseMoved = next.session.phase != m_view.session.phase;
    const bool pipMoved = next.inPip != m_view.inPip;
    m_view = next;
    // Runs between the assignment and the signals because a new call resets the switches in
    // m_view; listeners then read the reset values.
    trackRecording(m_view.session);
    if (pipMoved) {
        record(m_view.inPip ? QStringLiteral("已缩成小窗") : QStringLiteral("已回到通话页"));
    }
    Q_EMIT viewStateChanged();
    if (phaseMoved) {
        Q_EMIT phaseChanged();
    }
}

// `accepted` compares the new phase with the one still in m_view, so it is computed before
// publishing and used after. When a connecting session is published repeatedly, only the first
// publish starts the deadline here.
void OneToOneCallController::publishSession(const CallSession& session)
{
    // From the accept on, the descriptions and the connection have the deadline: an answer
    // (or an offer) that never comes ends the call as surely as a connection that never forms.
    const bool accepted = session.phase == CallPhase::connecting
        && m_view.session.phase != CallPhase::connecting && session.isActive();
    CallViewState next = m_view;
    next.session = session;
    // With no call left, the media flags go back to what a new call starts with. peerVideo is true
    // there because the peer's picture counts as sent until settleVideo() finds otherwise.
    if (session.isFree()) {
        next.canShareScreen = false;
        next.hasLocalStream = false;
        next.hasRemoteStream = false;
        next.remoteBig = false;
        next.screenSharing = false;
        next.peerVideo = true;
        next.cameraBlocked = false;
    }
    publishView(next);
    if (accepted) {
        startSecureDeadline();
    }
}

// Starts a new record when a call begins to ring. Later publishes of the same ringing call find an
// unfinished record and return, so the flags and switches below are reset once per call and a
// switch changed during the ringing keeps its value.
void OneToOneCallController::trackRecording(const CallSession& session)
{
    const bool ringing
        = session.phase == CallPhase::outgoing || session.phase == CallPhase::incoming;
    if (!ringing || (m_recorder.hasRecord() && !m_recorder.isFinished())) {
        return;
    }
    m_recorder.begin(session.phase == CallPhase::outgoing, m_s.engine.iceServersDescription(),
        session.peerName.isEmpty() ? session.peerId : session.peerName, session.type == 1);
    m_callEnded = false;
    m_mediaConnected = false;
    m_described = false;
    m_offerSdp.clear();
    // Every new call starts with its microphone, camera and speaker on.
    m_view.microphoneEnabled = true;
    m_view.cameraEnabled = true;
    m_view.speakerEnabled = true;
    m_view.peerVideo = true;
    m_view.cameraBlocked = false;
    publishDiagnostics();
}

void OneToOneCallController::record(const QString& text)
{
    m_recorder.event(text);
    log::line(QStringLiteral("[通话·时间线] ") + text);
    publishDiagnostics();
}

void OneToOneCallController::publishDiagnostics()
{
    if (m_disposed) {
        return;
    }
    m_diagnostics = m_recorder.snapshot();
    Q_EMIT diagnosticsChanged();
}

void OneToOneCallController::toast(const QString& key)
{
    m_s.notices.toast(m_s.i18n.t(key));
}

void OneToOneCallController::settingsToast(const QString& key)
{
    // Opening the system's settings page of the application does nothing on the desktop.
    m_s.notices.toastWithAction(
        m_s.i18n.t(key), m_s.i18n.t(QStringLiteral("common.gotoAuth")), []() {});
}

// --- Dispatch -----------------------------------------------------------------------------

OwnedTask<> OneToOneCallController::dispatch(CallOutcome outcome, bool awaitHangup)
{
    // Effects are awaited one after the other, so each starts only when the one before it has
    // finished, including an outcome it awaited itself: openMedia() dispatches mediaReady() before
    // this loop moves on.
    if (m_disposed) {
        co_return;
    }
    publishSession(outcome.session);
    syncRingTimer(outcome.session.phase);
    if (!m_machine.lock().isLocked()) {
        m_lockTimer->stop();
    }
    // Kept by value: when the reply to a signal arrives the machine may hold another call, and
    // signalAccepted() is given the id the signal was sent for.
    const QString callId = outcome.session.id;
    QList<CallEffect> hangups;
    for (CallEffect& effect : outcome.effects) {
        if (isHangupPost(effect)) {
            // The call ends here first; the peer is told after.
            hangups << effect;
            continue;
        }
        co_await apply(std::move(effect), callId);
        if (m_disposed) {
            co_return;
        }
    }
    // A normal hang-up does not wait for the network; leave() does, so that the post is finished
    // before it returns.
    for (const CallEffect& post : hangups) {
        if (awaitHangup) {
            co_await sendSignal(post.request, callId);
        } else {
            spawn(sendSignal(post.request, callId), call_detail::kTag, QStringLiteral("挂断信令"));
        }
    }
}

OwnedTask<> OneToOneCallController::apply(CallEffect effect, QString callId)
{
    switch (effect.kind) {
    case Kind::SendSignal:
        // Candidates go through a queue of their own, so a slow or retried post does not hold up
        // the effects that follow.
        if (effect.event() == u"iceCandidate") {
            queueCandidate(effect.request, callId);
        } else {
            co_await sendSignal(effect.request, callId);
        }
        break;
    case Kind::ShowToast:
        toast(effect.key);
        break;
    case Kind::PlayRingtone:
        co_await m_s.tones.startRing();
        break;
    case Kind::StopRingtone:
        co_await m_s.tones.stopRing();
        break;
    case Kind::StartCallTimer:
        m_s.ticker.start([this]() { onTick(); });
        break;
    case Kind::StopCallTimer:
        m_s.ticker.stop();
        break;
    case Kind::RequestLocalMedia:
        record(QStringLiteral("取本机媒体（%1）")
                   .arg(effect.type == 1 ? QStringLiteral("视频") : QStringLiteral("语音")));
        co_await openMedia(effect.type == 1);
        break;
    case Kind::CreateOffer:
        record(QStringLiteral("生成 offer"));
        co_await createOffer();
        break;
    case Kind::AcceptRemoteOffer:
        record(QStringLiteral("准备响应对方 offer（%1 字节）").arg(effect.sdp.size()));
        co_await acceptRemoteOffer(effect.sdp);
        break;
    case Kind::ApplyRemoteAnswer:
        record(QStringLiteral("应用对方 answer（%1 字节）").arg(effect.sdp.size()));
        co_await applyRemoteAnswer(effect.sdp);
        break;
    case Kind::AddIceCandidate:
        m_recorder.remoteCandidate(effect.candidate.value(u"candidate").toString());
        publishDiagnostics();
        co_await m_s.engine.addIceCandidate(effect.candidate);
        break;
    case Kind::EndCall: {
        // This reference into the machine is used only before the co_await; endCall() suspends,
        // and the session can change meanwhile. The record is finished first so that it holds this
        // call's time.
        const CallSession& s = m_machine.session();
        record(QStringLiteral("通话结束：") + callEndCodeText(s.code));
        m_recorder.finish(s.callTime);
        publishDiagnostics();
        co_await endCall();
        break;
    }
    }
}

// --- Signals ------------------------------------------------------------------------------

OwnedTask<> OneToOneCallController::sendSignal(QJsonObject request, QString callId)
{
    // A reply is fed back into the machine, which can bring further effects. A failed post is
    // recorded and logged but neither retried nor reported to the machine; candidates get their
    // retries in drainCandidates().
    const QString event = request.value(u"event").toString();
    const bool busy = event == u"busy";
    m_recorder.signalSent(event);
    publishDiagnostics();
    QString failure;
    try {
        const QJsonObject reply = co_await m_s.repository.sendSignal(request);
        if (busy) {
            co_return; // a busy reply's answer belongs to no call of ours
        }
        co_await dispatch(m_machine.signalAccepted(reply, callId));
        co_return;
    } catch (const std::exception& e) {
        failure = call_detail::errorText(e);
    }
    m_recorder.signalFailed(event, failure);
    publishDiagnostics();
    log::line(QStringLiteral("[通话] 信令发送失败：") + failure);
}

// Adds to the queue and starts the sender only when none runs: a single sender posts one candidate
// at a time and keeps them in the order they were queued. After the call has ended they are
// dropped.
void OneToOneCallController::queueCandidate(QJsonObject request, QString callId)
{
    if (m_callEnded || m_disposed) {
        return;
    }
    m_candidates.append({ std::move(request), std::move(callId) });
    if (!m_candidatesRunning) {
        spawn(drainCandidates(), call_detail::kTag, QStringLiteral("候选发送"));
    }
}

OwnedTask<> OneToOneCallController::drainCandidates()
{
    m_candidatesRunning = true;
    while (!m_candidates.isEmpty()) {
        const auto [request, callId] = m_candidates.takeFirst();
        if (m_callEnded || m_disposed) {
            m_candidates.clear();
            break;
        }
        m_recorder.signalSent(QStringLiteral("iceCandidate"));
        publishDiagnostics();
        // At most three attempts, with no pause between them. If all fail, attempts 1 and 2 leave
        // a retry note in the record and attempt 3 falls through to signalFailed(); the outer loop
        // then goes on with the next candidate.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QString failure;
            try {
                const QJsonObject reply = co_await m_s.repository.sendSignal(request);
                co_await dispatch(m_machine.signalAccepted(reply, callId));
                break;
            } catch (const std::exception& e) {
                failure = call_detail::errorText(e);
            }
            if (attempt < 3) {
                m_recorder.event(QStringLiteral("iceCandidate 第 %1 次未发出，重试：%2")
                                     .arg(attempt)
                                     .arg(failure));
                publishDiagnostics();
                if (m_callEnded || m_disposed) {
                    m_candidates.clear();
                    break;
                }
                continue;
            }
            m_recorder.signalFailed(QStringLiteral("iceCandidate"), failure);
            publishDiagnostics();
            log::line(QStringLiteral("[通话] iceCandidate 发送失败（已重试 3 次）：") + failure);
        }
    }
    m_candidatesRunning = false;
}

// --- Operations ---------------------------------------------------------------------------

QCoro::Task<> OneToOneCallController::start(QString peerAvatar, QString peerId, QString peerName,
    bool simpleChatAllowed, int callType, bool callsEnabled)
{
    if (m_disposed) {
        co_return;
    }
    // The machine takes id, name, avatar where this interface takes avatar, id, name. All three
    // are QString, so a swapped order would compile.
    co_await plainTask(dispatch(
        m_machine.start(peerId, peerName, peerAvatar, simpleChatAllowed, callType, callsEnabled)));
}

QCoro::Task<> OneToOneCallController::accept()
{
    return plainTask(doAccept());
}

OwnedTask<> OneToOneCallController::doAccept()
{
    if (m_disposed) {
        co_return;
    }
    // An accept can come before the websocket is up, so it waits up to 5 seconds for it. A timeout
    // is noted but does not stop the accept, and the machine is asked only afterwards, with the
    // state the call has by then.
    const bool connected = co_await waitForWebsocket(kWebsocketWaitMs);
    if (m_disposed) {
        co_return;
    }
    if (!connected) {
        record(QStringLiteral("接听时信令通道还没就绪，仍然继续"));
    }
    co_await dispatch(m_machine.accept());
}

QCoro::Task<> OneToOneCallController::hangup()
{
    if (m_disposed) {
        co_return;
    }
    log::line(
        QStringLiteral("[通话] 本机挂断（阶段=%1）").arg(callPhaseName(m_view.session.phase)));
    co_await plainTask(dispatch(m_machine.hangup()));
}

QCoro::Task<> OneToOneCallController::leave()
{
    // Used before signing out. With no active call there is nothing to tell the peer; otherwise
    // the `true` below makes dispatch() wait for the hang-up post, so it has been tried before the
    // sign-out goes on.
    if (m_disposed || !m_machine.session().isActive()) {
        co_return;
    }
    log::line(QStringLiteral("[通话] 退出登录前先挂断（阶段=%1）")
                  .arg(callPhaseName(m_machine.session().phase)));
    co_await plainTask(dispatch(m_machine.hangup(), true));
}

QCoro::Task<> OneToOneCallController::remote(CallSignal signal, bool pageOpen)
{
    if (m_disposed) {
        co_return;
    }
    if (signal.event != u"iceCandidate") {
        log::line(QStringLiteral("[通话] 收到信令：%1 code=%2 id=%3 sdp=%4")
                      .arg(signal.event)
                      .arg(signal.code)
                      .arg(signal.id)
                      .arg(signal.sdp.size()));
        record(QStringLiteral("收到信令：%1（code=%2）").arg(signal.event).arg(signal.code));
    }
    // Both are read before the machine takes the signal, which can change the lock and the session
    // id. The idle time is restarted by the signal that takes the lock and by those of our own
    // call or our own user; a signal of some other call leaves the running time as it is.
    const bool wasLocked = m_machine.lock().isLocked();
    const bool ofLock = signal.isEchoOf(m_machine.selfId())
        || (!signal.id.isEmpty() && signal.id == m_machine.session().id);
    CallOutcome outcome = m_machine.remote(signal, pageOpen);
    // A lock lasts while signals of its call keep coming.
    if (m_machine.lock().isLocked() && (!wasLocked || ofLock)) {
        m_lockTimer->start(kLockIdleMs);
    }
    co_await plainTask(dispatch(std::move(outcome)));
}

QCoro::Task<> OneToOneCallController::peerOnline(QString peerId)
{
    if (!m_disposed) {
        co_await plainTask(dispatch(m_machine.peerOnline(peerId)));
    }
}

QCoro::Task<> OneToOneCallController::peerOffline(QString peerId)
{
    if (!m_disposed) {
        co_await plainTask(dispatch(m_machine.peerOffline(peerId)));
    }
}

void OneToOneCallController::connectionRestored()
{
    if (m_machine.lock().isLocked()) {
        log::line(QStringLiteral("[通话] 重新连上，释放通话锁"));
    }
    m_machine.releaseLock();
    m_lockTimer->stop();
}

void OneToOneCallController::setSelfId(const QString& selfId)
{
    if (selfId == m_machine.selfId() || m_disposed) {
        return;
    }
    stopTimers();
    m_lockTimer->stop();
    m_candidates.clear();
    // Makes a candidate sender that is waiting for a reply stop, and queueCandidate() refuse new
    // ones until the next call rings.
    m_callEnded = true;
    m_sharing = false;
    if (m_recorder.hasRecord() && !m_recorder.isFinished()) {
        // Must come before the machine is replaced, as the call time is read from the old one.
        m_recorder.finish(m_machine.session().callTime);
    }
    m_machine = CallMachine(selfId);
    publishView(CallViewState {});
    publishDiagnostics();
    // Plain: the ring stops and the devices close also when the controller went.
    spawn(this, m_s.tones.stopRing(), call_detail::kTag);
    spawn(this, m_s.engine.close(), call_detail::kTag);
}

// --- Lifecycle ----------------------------------------------------------------------------

OwnedTask<> OneToOneCallController::reset()
{
    if (m_disposed) {
        co_return;
    }
    stopTimers();
    if (m_recorder.hasRecord() && !m_recorder.isFinished()) {
        m_recorder.finish(m_machine.session().callTime);
        publishDiagnostics();
    }
    co_await m_s.tones.stopRing();
    m_sharing = false;
    co_await m_s.engine.close();
    // Told only once the engine is closed, so that listeners do not give back something it still
    // uses.
    Q_EMIT mediaReleased();
    const CallOutcome outcome = m_machine.reset();
    // Built from defaults with only the session carried over, so switches, stream flags and the
    // small window do not leak into the next call.
    CallViewState next;
    next.session = outcome.session;
    publishView(next);
}

OwnedTask<> OneToOneCallController::dispose()
{
    if (m_disposed) {
        co_return;
    }
    stopTimers();
    m_lockTimer->stop();
    // From here dispatch() and publishView() return at once, so the page gets no further changes
    // while the ring and the devices are shut down below.
    m_disposed = true;
    m_sharing = false;
    m_candidates.clear();
    co_await m_s.tones.stopRing();
    co_await m_s.engine.close();
}

} // namespace vt
