/*
 * Runs a one-to-one call as a state machine that performs no side effects itself. Inputs from the
 * user, the media layer, timers and the network check the phase, update the session and return a
 * copy of it with the effects to carry out. A caller passes through start, mediaReady, the peer's
 * acceptRtc, localOffer and the peer's answer; a callee through an incoming "calling", accept,
 * mediaReady, the offer and localAnswer. On both sides mediaConnected then turns connecting into
 * connected. The media flag, the buffered offer and the resend counters link these steps and have
 * to be reset between calls.
 */
#include "domain/call/call_machine.h"

#include "core/util/json.h"
#include "core/util/outside_text.h"

namespace vt {

namespace {

using Kind = CallEffect::Kind;

// Event names as they stand on the wire. The remote method compares them by exact text, so an
// event spelled differently reaches no branch that alters the session.
const QString kCalling = QStringLiteral("calling");
const QString kAcceptRtc = QStringLiteral("acceptRtc");
const QString kOffer = QStringLiteral("offer");
const QString kAnswer = QStringLiteral("answer");
const QString kIceCandidate = QStringLiteral("iceCandidate");
const QString kHangup = QStringLiteral("hangup");
const QString kBusy = QStringLiteral("busy");
const QString kOtherOpt = QStringLiteral("otherOpt");

// Connecting counts as well, because the offer, the answer and the ICE candidates are exchanged in
// that phase; allowing them in connected alone would block the exchange that leads there.
bool talking(CallPhase phase)
{
    return phase == CallPhase::connecting || phase == CallPhase::connected;
}

} // namespace

QString CallOutcome::toString() const
{
    return QStringLiteral("CallOutcome(%1, %2)").arg(session.toString(), callEffectsText(effects));
}

// Codes such as placing and answered fall to the default and leave the lock as it is, since they
// do not end a call.
void CallLock::ownSignal(int code)
{
    switch (code) {
    case callcode::cancelled:
    case callcode::rejected:
    case callcode::reserved:
    case callcode::hungUp:
    case callcode::busy:
        unlock();
        break;
    default:
        break;
    }
}

// An anonymous lock has no peer to compare with, so it stays; the check for an empty m_peer also
// keeps an empty peerId from matching it.
void CallLock::peerOffline(const QString& peerId)
{
    if (m_locked && !m_peer.isEmpty() && m_peer == peerId) {
        unlock();
    }
}

QString CallLock::toString() const
{
    if (!m_locked) {
        return QStringLiteral("CallLock(false)");
    }
    return QStringLiteral("CallLock(%1)").arg(m_peer.isEmpty() ? QStringLiteral("true") : m_peer);
}

CallMachine::CallMachine(QString selfId)
    : m_selfId(std::move(selfId))
{
}

// Takes ids, peer and type from m_session, so it must run while the session still describes the
// call the signal is about. Numbers left out by the caller go out as empty strings, not as 0.
QJsonObject CallMachine::request(const QString& event, std::optional<int> code,
    std::optional<int> status, std::optional<qint64> callTime, const QString& sdp,
    std::optional<QJsonObject> candidate) const
{
    return buildSignalRequest(code, event, m_session.id, m_session.serverId, status,
        m_session.peerId, m_session.type, callTime, sdp, std::move(candidate));
}

// Built from the signal alone and not from m_session, which may hold a different call. Addressing
// it to fromUserId and repeating the signal's own id lets the other side match the reply to the
// call it placed.
QJsonObject CallMachine::busyReply(const CallSignal& signal)
{
    return buildSignalRequest(callcode::busy, kBusy, signal.id, signal.msgId, signal.status,
        signal.fromUserId, signal.type);
}

// The counters go together with the offer they belong to. Since start calls this, a new outgoing
// call has its full number of resends, whatever the previous one used up.
void CallMachine::dropLocalOffer()
{
    m_localOffer.reset();
    m_answerReceived = false;
    m_offerResends = 0;
    m_callingResends = 0;
}

void CallMachine::updateServerId(const QString& msgId)
{
    // An empty id is ignored so that a signal or reply without one does not wipe an id already
    // learned.
    if (!msgId.isEmpty()) {
        m_session.serverId = msgId;
    }
}

bool CallMachine::ofCurrentCall(const CallSignal& signal, bool echo) const
{
    // A signal without a call id (or a session without one) cannot be told apart: it is taken
    // as the current call's when it comes from its peer.
    const bool sameCall
        = signal.id.isEmpty() || m_session.id.isEmpty() || signal.id == m_session.id;
    // An echo carries this user's own id as sender, so the comparison with the peer is skipped for
    // it. With session id "A" and peer "7", a signal "A" from "7" matches, "B" from "7" does not,
    // and one without an id matches if "7" sent it.
    return sameCall
        && (echo || (!m_session.peerId.isEmpty() && signal.fromUserId == m_session.peerId));
}

CallOutcome CallMachine::start(const QString& peerId, const QString& peerName,
    const QString& peerAvatar, bool canTalk, int type, bool callsEnabled)
{
    if (!callsEnabled) {
        return out({ CallEffect::showToast(QStringLiteral("chat.closeWebrtc")) });
    }
    if (!canTalk) {
        return out({ CallEffect::showToast(QStringLiteral("chat.notTalk")) });
    }
    // The lock covers a call on another device, isActive one on this device; either is enough to
    // refuse.
    if (m_lock.isLocked() || m_session.isActive()) {
        return out({ CallEffect::showToast(QStringLiteral("message.otherCalling")) });
    }
    // A flag left true by an earlier call would make mediaReady return early, and "calling" would
    // not be sent.
    m_mediaReady = false;
    m_bufferedOffer.reset();
    dropLocalOffer();
    CallSession s;
    s.phase = CallPhase::outgoing;
    s.peerId = peerId;
    s.peerName = outside::shownName(peerName);
    s.peerAvatar = peerAvatar;
    s.type = type;
    s.caller = true;
    // The fresh id goes out with the signals of this call and comes back in the peer's, which is
    // how late signals of another call are told apart.
    s.id = uuidV4();
    m_session = s;
    // The peer is not told yet: "calling" waits for mediaReady, so a missing microphone or camera
    // is found before the other side rings.
    return out({ CallEffect::requestLocalMedia(type) });
}

CallOutcome CallMachine::accept()
{
    if (m_session.phase != CallPhase::incoming) {
        return out();
    }
    // Cleared for the same reason as in start: mediaReady has to run through once for this call to
    // send acceptRtc.
    m_mediaReady = false;
    m_session.phase = CallPhase::connecting;
    return out({ CallEffect::of(Kind::StopRingtone), CallEffect::of(Kind::StartCallTimer),
        CallEffect::requestLocalMedia(m_session.type) });
}

CallOutcome CallMachine::mediaReady()
{
    // A repeated report is dropped here, otherwise "calling" or acceptRtc would go out twice.
    if (m_mediaReady) {
        return out();
    }
    if (m_session.phase == CallPhase::outgoing && m_session.caller) {
        m_mediaReady = true;
        return out({ CallEffect::sendSignal(request(kCalling, callcode::placing, 3)),
            CallEffect::of(Kind::PlayRingtone) });
    }
    if (m_session.phase == CallPhase::connecting && !m_session.caller) {
        m_mediaReady = true;
        CallEffects effects { CallEffect::sendSignal(request(kAcceptRtc, callcode::answered)),
            CallEffect::of(Kind::StopRingtone) };
        // The offer may have arrived while local media was still being opened; remote kept it for
        // this moment. It comes after acceptRtc in the effects and is cleared so that it is
        // applied once.
        if (m_bufferedOffer) {
            effects << CallEffect::withSdp(Kind::AcceptRemoteOffer, *m_bufferedOffer);
            m_bufferedOffer.reset();
        }
        return out(effects);
    }
    return out();
}

CallOutcome CallMachine::mediaFailed()
{
    if (m_session.isFree()) {
        return out();
    }
    // A caller whose media fails before mediaReady has not sent "calling", so the peer knows of no
    // call and needs no hangup. A callee was rung by the peer and therefore has to report the
    // failure.
    const bool due = !m_session.caller || m_mediaReady;
    m_lock.unlock();
    m_bufferedOffer.reset();
    CallEffects effects;
    if (due) {
        effects << CallEffect::sendSignal(request(kHangup, callcode::noMedia));
    }
    m_session = m_session.ended(callcode::noMedia);
    effects << CallEffect::of(Kind::StopRingtone) << CallEffect::of(Kind::StopCallTimer)
            << CallEffect::showToast(QStringLiteral("message.checkWebtc"))
            << CallEffect::of(Kind::EndCall);
    return out(effects);
}

CallOutcome CallMachine::hangup()
{
    // The end code depends on how far the call got: 906 once it was answered, 903 for declining a
    // ringing call, 902 for giving up while dialling. Idle and ended sessions send nothing, so a
    // second hangup is harmless.
    switch (m_session.phase) {
    case CallPhase::connecting:
    case CallPhase::connected:
        return hangupWith(callcode::hungUp);
    case CallPhase::incoming:
        return hangupWith(callcode::rejected);
    case CallPhase::outgoing:
        return hangupWith(callcode::cancelled);
    case CallPhase::idle:
    case CallPhase::ended:
        break;
    }
    return out();
}

CallOutcome CallMachine::timeout()
{
    // A timer that fires after the peer answered finds another phase and must not cut the call
    // off.
    if (m_session.phase != CallPhase::outgoing) {
        return out();
    }
    return hangupWith(callcode::cancelled);
}

// Shared by hangup and timeout, which check the phase first; there is no check here. The signal
// carries callTime, so after 65 ticks the peer is sent 65.
CallOutcome CallMachine::hangupWith(int code)
{
    m_lock.unlock();
    m_bufferedOffer.reset();
    dropLocalOffer();
    const QJsonObject signal = request(kHangup, code, std::nullopt, m_session.callTime);
    m_session = m_session.ended(code);
    return out({ CallEffect::sendSignal(signal), CallEffect::of(Kind::StopRingtone),
        CallEffect::of(Kind::StopCallTimer), CallEffect::of(Kind::EndCall) });
}

// Ends the ringing on this side without sending a signal, unlike hangup in the same phase, which
// rejects with 903.
CallOutcome CallMachine::ringTimeout()
{
    if (m_session.phase != CallPhase::incoming) {
        return out();
    }
    m_lock.unlock();
    m_session = m_session.ended(callcode::cancelled);
    return out({ CallEffect::of(Kind::StopRingtone), CallEffect::of(Kind::EndCall) });
}

CallOutcome CallMachine::tick()
{
    // Seconds count from connecting onwards, matching StartCallTimer, which is issued on entering
    // that phase and not on connected.
    if (talking(m_session.phase)) {
        ++m_session.callTime;
    }
    return out();
}

CallOutcome CallMachine::mediaConnected()
{
    // A report in another phase is ignored, so a late one cannot bring an ended call back to life.
    if (m_session.phase == CallPhase::connecting) {
        m_session.phase = CallPhase::connected;
    }
    return out();
}

CallOutcome CallMachine::localOffer(const QString& sdp)
{
    if (!talking(m_session.phase)) {
        return out();
    }
    // Kept so that peerOnline can send the same description again if no answer has come.
    m_localOffer = sdp;
    return out({ CallEffect::sendSignal(request(kOffer, {}, {}, {}, sdp)) });
}

CallOutcome CallMachine::localAnswer(const QString& sdp)
{
    if (!talking(m_session.phase)) {
        return out();
    }
    return out({ CallEffect::sendSignal(request(kAnswer, {}, {}, {}, sdp)) });
}

CallOutcome CallMachine::localIceCandidate(const QJsonObject& candidate)
{
    if (!talking(m_session.phase) || candidate.isEmpty()) {
        return out();
    }
    return out({ CallEffect::sendSignal(request(kIceCandidate, {}, {}, {}, {}, candidate)) });
}

CallOutcome CallMachine::signalAccepted(const QJsonObject& reply, const QString& callId)
{
    // The empty check matters on its own: an idle session has an empty id too, and the two would
    // compare equal.
    if (callId.isEmpty() || callId != m_session.id) {
        return out(); // a reply of an earlier call
    }
    QString msgId = json::asText(reply.value(u"msg_id"));
    if (msgId.isEmpty()) {
        msgId = json::asText(reply.value(u"id"));
    }
    updateServerId(msgId);
    // The reply itself can say busy. The call then ends here without a hangup signal; other codes
    // just leave the server id updated.
    const int code = int(json::asInt(json::asMap(reply.value(u"extends")).value(u"code"), 0));
    if (code != callcode::busy || m_session.isFree()) {
        return out();
    }
    m_session = m_session.ended(callcode::busy);
    return out({ CallEffect::of(Kind::StopRingtone), CallEffect::of(Kind::StopCallTimer),
        CallEffect::showToast(QStringLiteral("message.notOnline")),
        CallEffect::of(Kind::EndCall) });
}

CallOutcome CallMachine::peerOnline(const QString& peerId)
{
    // An empty peerId is taken as the current peer. Resending is the caller's task, so a callee
    // does nothing here.
    if (m_session.isFree() || !m_session.caller
        || (!peerId.isEmpty() && peerId != m_session.peerId)) {
        return out();
    }
    if (m_session.phase == CallPhase::outgoing) {
        // Only once the peer has been told of the call at all.
        if (!m_mediaReady || m_callingResends >= 3) {
            return out();
        }
        ++m_callingResends;
        return out({ CallEffect::sendSignal(request(kCalling, callcode::placing, 3)) });
    }
    if (m_session.phase == CallPhase::connecting) {
        // At most two repeats of the offer, and none once an answer is in, because the peer then
        // has it already.
        if (!m_localOffer || m_answerReceived || m_offerResends >= 2) {
            return out();
        }
        ++m_offerResends;
        return out({ CallEffect::sendSignal(request(kOffer, {}, {}, {}, *m_localOffer)) });
    }
    return out();
}

CallOutcome CallMachine::peerOffline(const QString& peerId)
{
    m_lock.peerOffline(peerId);
    return out();
}

// Leaves the lock untouched, as it may stand for a call on another device; releaseLock frees it
// separately.
CallOutcome CallMachine::reset()
{
    m_mediaReady = false;
    m_bufferedOffer.reset();
    dropLocalOffer();
    m_session = CallSession();
    return out();
}

// Ends the call because of a remote signal, hence no hangup is sent back. An empty result means
// there was no running call, and remote relies on that to avoid a toast for a repeated hangup.
CallEffects CallMachine::endEffects(int code)
{
    if (m_session.isFree()) {
        return {};
    }
    m_bufferedOffer.reset();
    m_session = m_session.ended(code);
    return { CallEffect::of(Kind::StopRingtone), CallEffect::of(Kind::StopCallTimer),
        CallEffect::of(Kind::EndCall) };
}

// Works in a fixed order: own echoes, the lock, signals of another call, signals of the current
// call, and last a new "calling". The other-call test must come before the event branches, or a
// foreign signal could reach them.
CallOutcome CallMachine::remote(const CallSignal& signal, bool pageOpen)
{
    const bool echo = signal.isEchoOf(m_selfId);
    if (echo) {
        m_lock.ownSignal(signal.code);
        // Past this point an echo could alter the session. Those from a mobile device and this
        // user's own "calling" stop here, after the lock has taken note of their code.
        if (signal.isMobile || signal.event == kCalling) {
            return out();
        }
    }
    const bool current = ofCurrentCall(signal, echo);
    // Both ids must be known and differ. With either one empty the signal is not treated as
    // foreign, and ofCurrentCall decides by sender.
    const bool otherCall = m_session.isActive() && !signal.id.isEmpty() && !m_session.id.isEmpty()
        && signal.id != m_session.id;

    // The lock follows this user's own devices, the current call, and any call that passes by
    // while one runs here.
    if (echo || current || otherCall) {
        if (signal.event == kOffer || signal.event == kAnswer) {
            // Replaces a peer's id set by lockFor as well, after which peerOffline no longer frees
            // the lock.
            m_lock.lockAnonymous();
        } else if (signal.event == kHangup) {
            m_lock.unlock();
        }
    }

    // Another call while this one runs: every signal of it is answered busy, except a busy
    // reply itself (two devices in calls of their own would otherwise answer each other's
    // busy replies for as long as both calls last) and this user's own devices.
    if (otherCall) {
        return out(signal.event == kBusy || echo
                ? CallEffects {}
                : CallEffects { CallEffect::sendSignal(busyReply(signal)) });
    }

    if (signal.event != kCalling) {
        if (!current) {
            return out();
        }
        const CallPhase phase = m_session.phase;
        if (signal.event == kAcceptRtc) {
            // The phase check makes a second acceptRtc harmless: it would otherwise create another
            // offer and restart the timer.
            if (m_session.caller && phase == CallPhase::outgoing) {
                updateServerId(signal.msgId);
                m_session.phase = CallPhase::connecting;
                return out({ CallEffect::of(Kind::StopRingtone),
                    CallEffect::of(Kind::StartCallTimer), CallEffect::of(Kind::CreateOffer) });
            }
        } else if (signal.event == kOffer) {
            if (!m_session.caller && m_session.isActive()) {
                updateServerId(signal.msgId);
                if (m_mediaReady) {
                    return out({ CallEffect::withSdp(Kind::AcceptRemoteOffer, signal.sdp) });
                }
                // Applying an offer needs local media. The latest one is held until mediaReady,
                // replacing any earlier one.
                m_bufferedOffer = signal.sdp;
            }
        } else if (signal.event == kAnswer) {
            if (m_session.caller) {
                m_answerReceived = true;
                updateServerId(signal.msgId);
                return out({ CallEffect::withSdp(Kind::ApplyRemoteAnswer, signal.sdp) });
            }
        } else if (signal.event == kIceCandidate) {
            if (talking(phase) && !signal.iceCandidate.isEmpty()) {
                return out({ CallEffect::addIceCandidate(signal.iceCandidate) });
            }
        } else if (signal.event == kHangup) {
            CallEffects effects = endEffects(signal.code);
            if (!effects.isEmpty() && signal.code == callcode::busy) {
                effects << CallEffect::showToast(QStringLiteral("message.toBusy"));
            } else if (!effects.isEmpty() && signal.code == callcode::noMedia) {
                effects << CallEffect::showToast(QStringLiteral("call.peerNoMedia"));
            }
            return out(effects);
        } else if (signal.event == kBusy) {
            CallEffects effects = endEffects(callcode::busy);
            if (!effects.isEmpty()) {
                effects << CallEffect::showToast(QStringLiteral("message.toBusy"));
            }
            return out(effects);
        } else if (signal.event == kOtherOpt) {
            // An "answered" notice reaches the answering device too. While it is talking the
            // notice is about itself; a device still ringing falls through and stops, because the
            // call was taken elsewhere.
            if (signal.code == callcode::answered && !m_session.caller && talking(phase)) {
                return out(); // this device is the one that answered
            }
            return out(endEffects(signal.code));
        }
        return out();
    }

    // "calling"
    if (m_session.isActive() && !signal.id.isEmpty() && signal.id == m_session.id) {
        return out(); // the current call's "calling" again
    }
    // With the page open, or with a session still running, the call is not taken up and control
    // falls to the busy reply at the end.
    if (!pageOpen && m_session.isFree()) {
        CallSession s;
        s.phase = CallPhase::incoming;
        s.peerId = signal.fromUserId;
        // The caller chose the name: it reaches the page, the window title and the log.
        s.peerName = outside::shownName(signal.fromUserName);
        s.peerAvatar = signal.avatar;
        s.type = signal.type;
        s.caller = false;
        s.id = signal.id;
        s.serverId = signal.msgId;
        m_session = s;
        m_bufferedOffer.reset();
        m_lock.lockFor(signal.fromUserId);
        return out({ CallEffect::of(Kind::PlayRingtone) });
    }
    return out({ CallEffect::sendSignal(busyReply(signal)) });
}

} // namespace vt
