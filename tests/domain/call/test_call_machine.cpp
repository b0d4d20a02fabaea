// The call state machine as a table: phase × input → phase, effects in order, lock.
#include "domain/call/call_machine.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QTest>
#include <QUuid>

#include <functional>

using namespace vt;

namespace {

// The three ids play fixed parts: me owns the machine under test, kBob is the peer in the calls
// that reach() builds, and kCarol is an outsider to those calls. Bob's value is also written out
// in expected lock texts such as CallLock(10002), so changing it means changing those rows too.
const QString me = QStringLiteral("10001");
const QString kBob = QStringLiteral("10002");
const QString kCarol = QStringLiteral("10003");
// The two call ids differ within their first four characters, so the message ids that signal()
// derives from them differ as well: m-aaaa and m-bbbb.
const QString otherCall = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000000");
const QString bobsCall = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000000");

// Builds an incoming signal with just enough filled in for a row. The event picks the status: 3
// for "calling", 0 otherwise. Type is 1 unless the caller overwrites it, and code 0 is what a
// signal without a code looks like. An empty id is allowed and gives the message id "m-".
CallSignal signal(const QString& event, const QString& from, const QString& id, int code = 0)
{
    CallSignal s;
    s.event = event;
    s.fromUserId = from;
    s.fromUserName = from == kBob ? QStringLiteral("Bob") : QString();
    s.id = id;
    s.msgId = QStringLiteral("m-") + id.left(4);
    s.code = code;
    s.type = 1;
    s.status = event == u"calling" ? 3 : 0;
    return s;
}

// Takes the signal by value and returns the changed copy, so it can wrap signal() inside a single
// expression. The length of the sdp matters to the rows, because the effect text prints its size.
CallSignal withSdp(CallSignal s, const QString& sdp)
{
    s.sdp = sdp;
    return s;
}

CallSignal withCandidate(CallSignal s)
{
    s.iceCandidate = QJsonObject { { QStringLiteral("candidate"),
                                       QStringLiteral("candidate:1 1 udp 1 1.2.3.4 5 typ host") },
        { QStringLiteral("sdpMid"), QStringLiteral("0") }, { QStringLiteral("sdpMLineIndex"), 0 } };
    return s;
}

// Where a row starts.
enum class From {
    Idle,
    Dialling, // started, media not ready
    Outgoing, // started and "calling" sent
    Incoming, // bob's call rings
    ConnectingCaller,
    ConnectingCallee, // answered, media not ready
    CalleeReady, // answered, media ready
    Connected, // caller, connected
    Ended, // caller hung up
    LockedByEcho, // idle, another device of mine is in a call
};

// Drives the machine to the starting point through its public inputs, each case first reaching the
// one before it. Connected, for example, runs start, mediaReady, acceptRtc and mediaConnected.
// Outcomes are dropped here, so a row compares only the effects of its own input. Idle does
// nothing, which means it does not reset a machine that has already moved on.
void reach(CallMachine& m, From from)
{
    switch (from) {
    case From::Idle:
        return;
    case From::Dialling:
        // The rows below show what the trailing arguments decide: false in the fourth gives the
        // chat.notTalk toast, the fifth is the type passed on to RequestLocalMedia, and false in
        // the sixth gives chat.closeWebrtc.
        m.start(kBob, QStringLiteral("Bob"), {}, true, 0, true);
        return;
    case From::Outgoing:
        reach(m, From::Dialling);
        m.mediaReady();
        return;
    case From::Incoming:
        // Unlike an outgoing call, this one has a known id, bobsCall, because the caller supplies
        // it. The type 1 set by signal() is what later shows up as RequestLocalMedia(type=1) when
        // the call is answered.
        m.remote(signal(QStringLiteral("calling"), kBob, bobsCall, 901), false);
        return;
    case From::ConnectingCaller:
        reach(m, From::Outgoing);
        // The id has to be read from the session after start() has run: the machine generates a
        // random one for each outgoing call, and an acceptRtc with another id would not belong to
        // this call.
        m.remote(signal(QStringLiteral("acceptRtc"), kBob, m.session().id, 904), false);
        return;
    case From::ConnectingCallee:
        reach(m, From::Incoming);
        m.accept();
        return;
    case From::CalleeReady:
        reach(m, From::ConnectingCallee);
        // The same input as in Outgoing, but on the answering side it sends acceptRtc instead of
        // calling.
        m.mediaReady();
        return;
    case From::Connected:
        reach(m, From::ConnectingCaller);
        m.mediaConnected();
        return;
    case From::Ended:
        reach(m, From::Outgoing);
        // Hanging up before an answer leaves code 902 in the session, which the rows starting from
        // Ended rely on when they check that the code did not change.
        m.hangup();
        return;
    case From::LockedByEcho:
        // An offer from my own user id for a call this machine does not hold sets the lock to true
        // while the phase stays idle.
        m.remote(signal(QStringLiteral("offer"), me, otherCall), false);
        return;
    }
}

using Input = std::function<CallOutcome(CallMachine&)>;

// One table entry. The input runs once on a machine brought to the starting point, then phase,
// effects and, where given, lock and code are compared with the result.
struct Row {
    const char* name;
    From from;
    // Returns the outcome of the last step only. A lambda with several steps uses the earlier ones
    // as extra setup, and their effects are not compared.
    Input input;
    CallPhase phase;
    // The whole effect list as text, so order, count and printed arguments must match exactly;
    // "[]" states that nothing may be requested.
    const char* effects;
    const char* lock = nullptr; // unchecked when null
    // The marker is -1 and not 0 because 0 is a real expectation: a reset session, for instance,
    // must have code 0.
    int code = -1; // unchecked when -1
};

// The id of the call the machine holds, at the time the input runs.
QString current(CallMachine& m)
{
    // Outgoing calls get a random id, so a row cannot spell it out and has to ask for it inside
    // its lambda, after reach() has run. An ended call still answers with its id until it is reset
    // or replaced.
    return m.session().id;
}

} // namespace

// QTest runs the private slots as separate test functions. Each one builds its own machines, so
// neither depends on what the other did.
class TestCallMachine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs each row on a new machine: reach() sets the start, the input is applied, and the
    // outcome is compared. A new behaviour normally needs just one more row.
    void transitions()
    {
        using P = CallPhase;
        const QString callId = bobsCall;
        const QList<Row> rows {
            { "start places a call", From::Idle,
                [](CallMachine& m) { return m.start(kBob, u"Bob"_qs, {}, true, 1, true); },
                P::outgoing, "[RequestLocalMedia(type=1)]", "CallLock(false)" },
            { "start with calls off", From::Connected,
                [](CallMachine& m) { return m.start(kCarol, {}, {}, true, 0, false); },
                P::connected, "[ShowToast(chat.closeWebrtc)]" },
            { "start without one-to-one talk", From::Idle,
                [](CallMachine& m) { return m.start(kBob, {}, {}, false, 0, true); }, P::idle,
                "[ShowToast(chat.notTalk)]" },
            { "start during a call", From::Incoming,
                [](CallMachine& m) { return m.start(kCarol, {}, {}, true, 0, true); }, P::incoming,
                "[ShowToast(message.otherCalling)]" },
            { "start while another device talks", From::LockedByEcho,
                [](CallMachine& m) { return m.start(kCarol, {}, {}, true, 0, true); }, P::idle,
                "[ShowToast(message.otherCalling)]", "CallLock(true)" },
            { "start from an ended call", From::Ended,
                [](CallMachine& m) { return m.start(kCarol, {}, {}, true, 0, true); }, P::outgoing,
                "[RequestLocalMedia(type=0)]" },
            { "a call rings", From::Idle,
                [](CallMachine& m) {
                    // Ringing locks on the caller's user id, hence CallLock(10002), whereas offers
                    // and answers set the lock to plain true.
                    return m.remote(signal(u"calling"_qs, kBob, bobsCall, 901), false);
                },
                P::incoming, "[PlayRingtone()]", "CallLock(10002)" },
            { "media ready tells the peer", From::Dialling,
                [](CallMachine& m) { return m.mediaReady(); }, P::outgoing,
                "[SendSignal(calling), PlayRingtone()]" },
            { "media ready twice", From::Outgoing, [](CallMachine& m) { return m.mediaReady(); },
                P::outgoing, "[]" },
            { "peer online re-sends calling", From::Outgoing,
                [](CallMachine& m) { return m.peerOnline(kBob); }, P::outgoing,
                "[SendSignal(calling)]" },
            { "peer online before calling went out", From::Dialling,
                [](CallMachine& m) { return m.peerOnline(kBob); }, P::outgoing, "[]" },
            { "peer online: a fourth re-send", From::Outgoing,
                [](CallMachine& m) {
                    // Re-sends are capped, and by the fourth call none is left. One call in the
                    // series passes an empty user id. Only the last outcome is compared, so the
                    // row pins the cap being used up by then, not which call used it up.
                    m.peerOnline(kBob);
                    m.peerOnline({});
                    m.peerOnline(kBob);
                    return m.peerOnline(kBob);
                },
                P::outgoing, "[]" },
            { "someone else comes online", From::Outgoing,
                [](CallMachine& m) { return m.peerOnline(kCarol); }, P::outgoing, "[]" },
            { "accepted by the peer", From::Outgoing,
                [](CallMachine& m) {
                    // The caller's offer is created only now, once the peer has accepted; the
                    // ringtone stops and the call timer starts before it.
                    return m.remote(signal(u"acceptRtc"_qs, kBob, current(m), 904), false);
                },
                P::connecting, "[StopRingtone(), StartCallTimer(), CreateOffer()]" },
            { "cancelled before answer", From::Outgoing, [](CallMachine& m) { return m.hangup(); },
                P::ended, "[SendSignal(hangup), StopRingtone(), StopCallTimer(), EndCall()]",
                "CallLock(false)", 902 },
            { "dial timeout", From::Outgoing, [](CallMachine& m) { return m.timeout(); }, P::ended,
                "[SendSignal(hangup), StopRingtone(), StopCallTimer(), EndCall()]", nullptr, 902 },
            { "answered", From::Incoming, [](CallMachine& m) { return m.accept(); }, P::connecting,
                "[StopRingtone(), StartCallTimer(), RequestLocalMedia(type=1)]" },
            { "rejected", From::Incoming, [](CallMachine& m) { return m.hangup(); }, P::ended,
                "[SendSignal(hangup), StopRingtone(), StopCallTimer(), EndCall()]",
                "CallLock(false)", 903 },
            { "ring timeout sends nothing", From::Incoming,
                [](CallMachine& m) { return m.ringTimeout(); }, P::ended,
                "[StopRingtone(), EndCall()]", "CallLock(false)", 902 },
            { "callee media ready", From::ConnectingCallee,
                [](CallMachine& m) { return m.mediaReady(); }, P::connecting,
                "[SendSignal(acceptRtc), StopRingtone()]" },
            { "callee media ready with a buffered offer", From::ConnectingCallee,
                [](CallMachine& m) {
                    // Both offers arrive before local media is ready and have to wait. The later
                    // one replaces the earlier: "old" has 3 bytes and "newest" has 6, so the
                    // expected sdp=6 can only come from the second. The acceptRtc signal must
                    // still go out before the buffered offer is applied.
                    m.remote(withSdp(signal(u"offer"_qs, kBob, current(m)), u"old"_qs), false);
                    m.remote(withSdp(signal(u"offer"_qs, kBob, current(m)), u"newest"_qs), false);
                    return m.mediaReady();
                },
                P::connecting,
                "[SendSignal(acceptRtc), StopRingtone(), AcceptRemoteOffer(sdp=6 字节)]",
                "CallLock(true)" },
            { "an offer while ringing is kept", From::Incoming,
                [](CallMachine& m) {
                    // No effect comes out yet, but the lock changes from Bob's id, set by the
                    // ringing, to true, set by the offer.
                    return m.remote(
                        withSdp(signal(u"offer"_qs, kBob, current(m)), u"v=0"_qs), false);
                },
                P::incoming, "[]", "CallLock(true)" },
            { "an offer after media is ready", From::CalleeReady,
                [](CallMachine& m) {
                    // With media already ready the offer is applied at once instead of being
                    // buffered; "v=0" gives sdp=3.
                    return m.remote(
                        withSdp(signal(u"offer"_qs, kBob, current(m)), u"v=0"_qs), false);
                },
                P::connecting, "[AcceptRemoteOffer(sdp=3 字节)]" },
            { "an answer on the callee only locks", From::CalleeReady,
                [](CallMachine& m) {
                    // The callee never made an offer, so there is nothing for an answer to
                    // complete. It still moves the lock to true, as an answer on the caller does.
                    return m.remote(
                        withSdp(signal(u"answer"_qs, kBob, current(m)), u"v=0"_qs), false);
                },
                P::connecting, "[]", "CallLock(true)" },
            { "an answer on the caller", From::ConnectingCaller,
                [](CallMachine& m) {
                    return m.remote(
                        withSdp(signal(u"answer"_qs, kBob, current(m)), u"v=0"_qs), false);
                },
                P::connecting, "[ApplyRemoteAnswer(sdp=3 字节)]", "CallLock(true)" },
            { "local offer", From::ConnectingCaller,
                [](CallMachine& m) { return m.localOffer(u"v=0"_qs); }, P::connecting,
                "[SendSignal(offer)]" },
            { "local answer", From::CalleeReady,
                [](CallMachine& m) { return m.localAnswer(u"v=0"_qs); }, P::connecting,
                "[SendSignal(answer)]" },
            { "local candidate", From::Connected,
                [](CallMachine& m) {
                    // Counterpart to the dialling row below: the same candidate is sent in a
                    // connected call but yields nothing while the phase is still outgoing.
                    return m.localIceCandidate(QJsonObject { { u"candidate"_qs, u"c"_qs } });
                },
                P::connected, "[SendSignal(iceCandidate)]" },
            { "empty local candidate", From::Connected,
                [](CallMachine& m) { return m.localIceCandidate({}); }, P::connected, "[]" },
            { "local candidate while dialling", From::Outgoing,
                [](CallMachine& m) {
                    return m.localIceCandidate(QJsonObject { { u"candidate"_qs, u"c"_qs } });
                },
                P::outgoing, "[]" },
            { "offer re-sent when the peer comes online", From::ConnectingCaller,
                [](CallMachine& m) {
                    // The offer has to be given to the machine first, since that is what
                    // peerOnline() sends again. In the connecting phase the re-send is an offer,
                    // not calling.
                    m.localOffer(u"v=0"_qs);
                    return m.peerOnline(kBob);
                },
                P::connecting, "[SendSignal(offer)]" },
            { "no offer re-sent after the answer", From::ConnectingCaller,
                [](CallMachine& m) {
                    m.localOffer(u"v=0"_qs);
                    // The answer carries no sdp, yet its arrival is enough to stop further offer
                    // re-sends.
                    m.remote(signal(u"answer"_qs, kBob, current(m)), false);
                    return m.peerOnline(kBob);
                },
                P::connecting, "[]" },
            { "at most two offer re-sends", From::ConnectingCaller,
                [](CallMachine& m) {
                    // The send made by localOffer() itself is separate from the re-sends. The row
                    // above shows the first peerOnline() sending the offer again; by the third the
                    // allowance is spent.
                    m.localOffer(u"v=0"_qs);
                    m.peerOnline(kBob);
                    m.peerOnline(kBob);
                    return m.peerOnline(kBob);
                },
                P::connecting, "[]" },
            { "connected", From::ConnectingCaller,
                [](CallMachine& m) { return m.mediaConnected(); }, P::connected, "[]" },
            { "hang-up in a call", From::Connected, [](CallMachine& m) { return m.hangup(); },
                P::ended, "[SendSignal(hangup), StopRingtone(), StopCallTimer(), EndCall()]",
                "CallLock(false)", 906 },
            { "hang-up when free", From::Ended, [](CallMachine& m) { return m.hangup(); }, P::ended,
                "[]", nullptr, 902 },
            { "callee media failed", From::ConnectingCallee,
                [](CallMachine& m) { return m.mediaFailed(); }, P::ended,
                "[SendSignal(hangup), StopRingtone(), StopCallTimer(), "
                "ShowToast(message.checkWebtc), EndCall()]",
                "CallLock(false)", 908 },
            { "caller media failed before calling", From::Dialling,
                [](CallMachine& m) { return m.mediaFailed(); }, P::ended,
                "[StopRingtone(), StopCallTimer(), ShowToast(message.checkWebtc), EndCall()]",
                nullptr, 908 },
            { "peer hangs up busy", From::Outgoing,
                [](CallMachine& m) {
                    // A hang-up from the peer is not answered with one, so no SendSignal appears.
                    // The toast follows EndCall here, while in the rows where local media fails it
                    // comes before EndCall.
                    return m.remote(signal(u"hangup"_qs, kBob, current(m), 907), false);
                },
                P::ended, "[StopRingtone(), StopCallTimer(), EndCall(), ShowToast(message.toBusy)]",
                "CallLock(false)", 907 },
            { "peer has no media", From::Connected,
                [](CallMachine& m) {
                    // The peer's code decides the toast: 908 shows call.peerNoMedia, while 906 in
                    // the next row ends the call without one.
                    return m.remote(signal(u"hangup"_qs, kBob, current(m), 908), false);
                },
                P::ended,
                "[StopRingtone(), StopCallTimer(), EndCall(), ShowToast(call.peerNoMedia)]",
                nullptr, 908 },
            { "peer hangs up", From::Connected,
                [](CallMachine& m) {
                    return m.remote(signal(u"hangup"_qs, kBob, current(m), 906), false);
                },
                P::ended, "[StopRingtone(), StopCallTimer(), EndCall()]", nullptr, 906 },
            { "busy", From::Outgoing,
                [](CallMachine& m) {
                    // The busy event leads to the same effects as a hang-up with code 907.
                    return m.remote(signal(u"busy"_qs, kBob, current(m), 907), false);
                },
                P::ended, "[StopRingtone(), StopCallTimer(), EndCall(), ShowToast(message.toBusy)]",
                nullptr, 907 },
            { "answered on another device", From::Incoming,
                [](CallMachine& m) {
                    // The call ends on this device, but the lock stays on Bob's id, unlike after a
                    // hang-up, because the call goes on elsewhere.
                    return m.remote(signal(u"otherOpt"_qs, kBob, current(m), 904), false);
                },
                P::ended, "[StopRingtone(), StopCallTimer(), EndCall()]", "CallLock(10002)", 904 },
            { "answered here: otherOpt ignored", From::CalleeReady,
                [](CallMachine& m) {
                    // The same signal as in the row above, with the call already accepted on this
                    // device. Ending it here would cut off the call the user has just answered.
                    return m.remote(signal(u"otherOpt"_qs, kBob, current(m), 904), false);
                },
                P::connecting, "[]" },
            { "reply 907: peer unreachable", From::Outgoing,
                [](CallMachine& m) {
                    // The reply to a posted signal holds its code nested under extends. The number
                    // 907 shows message.notOnline here, though the same number in a peer's signal
                    // shows message.toBusy.
                    return m.signalAccepted(
                        QJsonObject { { u"extends"_qs, QJsonObject { { u"code"_qs, 907 } } } },
                        current(m));
                },
                P::ended,
                "[StopRingtone(), StopCallTimer(), ShowToast(message.notOnline), EndCall()]",
                nullptr, 907 },
            { "reply 907 after the call ended", From::Ended,
                [](CallMachine& m) {
                    // The id still matches, because an ended session keeps it, so it is the phase
                    // that must stop the reply. Code 902 from the earlier hang-up proves that 907
                    // did not overwrite it.
                    return m.signalAccepted(
                        QJsonObject { { u"extends"_qs, QJsonObject { { u"code"_qs, 907 } } } },
                        current(m));
                },
                P::ended, "[]", nullptr, 902 },
            { "reply of an earlier call", From::Outgoing,
                [](CallMachine& m) {
                    // Here the phase would accept the reply and only the id differs. A late reply
                    // must not end the call that came after it.
                    return m.signalAccepted(
                        QJsonObject { { u"extends"_qs, QJsonObject { { u"code"_qs, 907 } } } },
                        otherCall);
                },
                P::outgoing, "[]" },
            { "another call's calling is answered busy", From::Connected,
                [](CallMachine& m) {
                    return m.remote(signal(u"calling"_qs, kCarol, otherCall, 901), false);
                },
                P::connected, "[SendSignal(busy)]" },
            { "each calling of another call is answered", From::Connected,
                [](CallMachine& m) {
                    // Repeated callings are not merged: the second gets its own busy. The expected
                    // text holds one signal because the first outcome is dropped.
                    m.remote(signal(u"calling"_qs, kCarol, otherCall, 901), false);
                    return m.remote(signal(u"calling"_qs, kCarol, otherCall, 901), false);
                },
                P::connected, "[SendSignal(busy)]" },
            { "another call's busy is not answered", From::Connected,
                [](CallMachine& m) {
                    // If a busy were answered with busy, two devices in calls could send it back
                    // and forth without end.
                    return m.remote(signal(u"busy"_qs, kCarol, otherCall, 907), false);
                },
                P::connected, "[]" },
            { "another call's candidate is answered busy", From::Connected,
                [](CallMachine& m) {
                    return m.remote(
                        withCandidate(signal(u"iceCandidate"_qs, kCarol, otherCall)), false);
                },
                P::connected, "[SendSignal(busy)]" },
            { "another call's offer is answered busy and locks", From::Connected,
                [](CallMachine& m) {
                    // Clears the lock first, so that CallLock(true) at the end can only come from
                    // this offer.
                    m.releaseLock();
                    return m.remote(
                        withSdp(signal(u"offer"_qs, kCarol, otherCall), u"x"_qs), false);
                },
                P::connected, "[SendSignal(busy)]", "CallLock(true)" },
            { "another call's hang-up is answered busy and frees the lock", From::Connected,
                [](CallMachine& m) {
                    // The offer sets the lock, so the hang-up has something to free. The expected
                    // code 0 shows that 906 from the other call does not leak into the running
                    // session.
                    m.remote(withSdp(signal(u"offer"_qs, kCarol, otherCall), u"x"_qs), false);
                    return m.remote(signal(u"hangup"_qs, kCarol, otherCall, 906), false);
                },
                P::connected, "[SendSignal(busy)]", "CallLock(false)", 0 },
            { "another call of my own devices is not answered busy", From::Connected,
                [](CallMachine& m) {
                    // Signals from my own user id get no busy reply, but an answer among them
                    // still locks, since it means another device of mine is in a call.
                    m.releaseLock();
                    return m.remote(withSdp(signal(u"answer"_qs, me, otherCall), u"x"_qs), false);
                },
                P::connected, "[]", "CallLock(true)" },
            { "the peer's hang-up without a call id", From::Connected,
                [](CallMachine& m) {
                    // Without an id the sender decides: the signal comes from the current peer, so
                    // it counts for the current call.
                    return m.remote(signal(u"hangup"_qs, kBob, QString(), 906), false);
                },
                P::ended, "[StopRingtone(), StopCallTimer(), EndCall()]", "CallLock(false)", 906 },
            { "the peer's hang-up without id or code", From::Incoming,
                [](CallMachine& m) {
                    // Neither id nor code is given. The call still ends, and the session code
                    // stays 0 instead of being filled with a default.
                    return m.remote(signal(u"hangup"_qs, kBob, QString()), false);
                },
                P::ended, "[StopRingtone(), StopCallTimer(), EndCall()]", "CallLock(false)", 0 },
            { "the peer's candidate without a call id", From::Connected,
                [](CallMachine& m) {
                    return m.remote(
                        withCandidate(signal(u"iceCandidate"_qs, kBob, QString())), false);
                },
                P::connected, "[AddIceCandidate(0)]" },
            { "a stranger's hang-up without a call id", From::Connected,
                [](CallMachine& m) {
                    // The counterpart to the peer's hang-up without an id: Carol is not the peer,
                    // so the call goes on and she gets no reply.
                    return m.remote(signal(u"hangup"_qs, kCarol, QString(), 906), false);
                },
                P::connected, "[]" },
            { "a calling without an id during a call", From::Connected,
                [](CallMachine& m) {
                    // A missing id does not silence a calling as it does a stranger's hang-up; the
                    // caller is waiting and is told busy.
                    return m.remote(signal(u"calling"_qs, kCarol, QString(), 901), false);
                },
                P::connected, "[SendSignal(busy)]" },
            { "calling while the page is open", From::Ended,
                [](CallMachine& m) {
                    // The only row that passes true as the second argument. Carol's calling is
                    // then refused with busy although the held call has ended, and the phase stays
                    // ended.
                    return m.remote(signal(u"calling"_qs, kCarol, otherCall, 901), true);
                },
                P::ended, "[SendSignal(busy)]" },
            { "the current call's calling again", From::Incoming,
                [](CallMachine& m) {
                    // A repeated calling with the held id must neither start the ringtone again
                    // nor be answered busy, which would refuse the very call that is ringing.
                    return m.remote(signal(u"calling"_qs, kBob, current(m), 901), false);
                },
                P::incoming, "[]" },
            { "a stranger's hang-up with my call id", From::Connected,
                [](CallMachine& m) {
                    // Knowing the call id is not enough: the sender must be the peer as well, or
                    // the hang-up changes nothing.
                    return m.remote(signal(u"hangup"_qs, kCarol, current(m), 906), false);
                },
                P::connected, "[]", "CallLock(false)" },
            { "a stranger's answer with my call id", From::ConnectingCaller,
                [](CallMachine& m) {
                    // The sender check also covers the lock. An answer from Bob here would set it
                    // to true, while Carol's leaves it false.
                    return m.remote(
                        withSdp(signal(u"answer"_qs, kCarol, current(m)), u"x"_qs), false);
                },
                P::connecting, "[]", "CallLock(false)" },
            { "a stranger's offer does not lock", From::Idle,
                [](CallMachine& m) {
                    return m.remote(signal(u"offer"_qs, kCarol, otherCall), false);
                },
                P::idle, "[]", "CallLock(false)" },
            { "a stranger's candidate with my call id", From::Connected,
                [](CallMachine& m) {
                    return m.remote(
                        withCandidate(signal(u"iceCandidate"_qs, kCarol, current(m))), false);
                },
                P::connected, "[]" },
            { "the peer's candidate", From::Connected,
                [](CallMachine& m) {
                    // The only difference from the row above is the sender, which shows that the
                    // sender check is what dropped Carol's candidate.
                    return m.remote(
                        withCandidate(signal(u"iceCandidate"_qs, kBob, current(m))), false);
                },
                P::connected, "[AddIceCandidate(0)]" },
            { "a candidate while dialling is dropped", From::Outgoing,
                [](CallMachine& m) {
                    // Right sender and right id, but the phase is still outgoing, so the candidate
                    // produces no effect.
                    return m.remote(
                        withCandidate(signal(u"iceCandidate"_qs, kBob, current(m))), false);
                },
                P::outgoing, "[]" },
            { "an echo of my own calling never rings", From::Idle,
                [](CallMachine& m) {
                    // My other devices' signals reach this one too. Their calling must not ring
                    // here, and by itself it does not lock either.
                    return m.remote(signal(u"calling"_qs, me, otherCall, 901), false);
                },
                P::idle, "[]", "CallLock(false)" },
            { "an echo's hang-up code frees the lock", From::LockedByEcho,
                [](CallMachine& m) {
                    // The lock was set by the offer echoed in reach(), and this hang-up for the
                    // same call releases it. The mobile flag is set by hand because signal()
                    // leaves it untouched.
                    CallSignal s = signal(u"hangup"_qs, me, otherCall, 906);
                    s.isMobile = true;
                    return m.remote(s, false);
                },
                P::idle, "[]", "CallLock(false)" },
            { "the holding peer goes offline", From::Incoming,
                [](CallMachine& m) {
                    // The ring timeout ends the first call and frees the lock; the new calling
                    // then rings again under another id and locks on Bob. His going offline clears
                    // that lock but does not end the ringing.
                    m.ringTimeout();
                    m.remote(signal(u"calling"_qs, kBob, otherCall, 901), false);
                    return m.peerOffline(kBob);
                },
                P::incoming, "[]", "CallLock(false)" },
            { "tick counts only from connecting", From::Outgoing,
                [](CallMachine& m) { return m.tick(); }, P::outgoing, "[]" },
            { "reset leaves the lock", From::Incoming, [](CallMachine& m) { return m.reset(); },
                P::idle, "[]", "CallLock(10002)", 0 },
        };
        // A failed QVERIFY2 returns from the function, so the first wrong row ends the run and the
        // rows after it are not tried.
        for (const Row& row : rows) {
            // A new machine per row keeps the lock, the re-send counts and buffered offers of one
            // row from reaching the next.
            CallMachine m(me);
            reach(m, row.from);
            const CallOutcome out = row.input(m);
            // A loop gives QTest no row name of its own, so the name is put into the failure
            // messages by hand.
            const QByteArray where = row.name;
            QVERIFY2(out.session.phase == row.phase,
                where + ": " + callPhaseName(out.session.phase).toUtf8());
            // The outcome carries a copy of the session; it must equal what the machine itself
            // holds once the input is done.
            QVERIFY2(out.session == m.session(), where);
            // The expected text is decoded as UTF-8 because the sdp effects contain non-ASCII
            // characters.
            QVERIFY2(callEffectsText(out.effects) == QString::fromUtf8(row.effects),
                where + ": " + callEffectsText(out.effects).toUtf8());
            // The lock is read from the machine, as it is not part of the compared session. Rows
            // that leave it null say nothing about it.
            if (row.lock) {
                QVERIFY2(m.lock().toString() == QString::fromUtf8(row.lock),
                    where + ": " + m.lock().toString().toUtf8());
            }
            if (row.code >= 0) {
                QVERIFY2(out.session.code == row.code,
                    where + ": code " + QByteArray::number(out.session.code));
            }
        }
        Q_UNUSED(callId)
    }

    // The bodies the machine posts carry what the peer needs.
    void signalBodies()
    {
        CallMachine m(me);
        reach(m, From::Outgoing);
        const QString id = m.session().id;
        // Text that does not parse gives a null QUuid, whose version is not Random, so this also
        // fails on an empty or malformed id.
        QVERIFY(QUuid::fromString(id).version() == QUuid::Random);
        // A second machine for the same user must get a different id, which shows the id is not
        // derived from the user or the peer.
        CallMachine fresh(me);
        reach(fresh, From::Outgoing);
        QVERIFY(fresh.session().id != id);

        // The busy reply goes back to the other call's sender with its ids.
        reach(m, From::Outgoing);
        // The machine holds its outgoing call to Bob, so Carol's calling is foreign. Type is set
        // to 0 over the 1 that signal() fills in, and the reply is expected to carry 0.
        CallSignal foreign = signal(u"calling"_qs, kCarol, otherCall, 901);
        foreign.type = 0;
        const CallOutcome busy = m.remote(foreign, false);
        // Must come before first(): a mismatch returns here, so an empty list is never accessed.
        QCOMPARE(busy.effects.size(), 1);
        const QJsonObject b = busy.effects.first().request;
        QCOMPARE(b.value(u"event").toString(), u"busy"_qs);
        QCOMPARE(b.value(u"code").toInt(), 907);
        QCOMPARE(b.value(u"id").toString(), otherCall);
        // The reply names the other call's own message, m-aaaa, so that Carol's side can match it.
        QCOMPARE(b.value(u"msg_id").toString(), foreign.msgId);
        QCOMPARE(b.value(u"toContactId").toString(), kCarol);
        QCOMPARE(b.value(u"status").toInt(), 3);
        QCOMPARE(b.value(u"type").toInt(), 0);
        // A refused call has no duration. toString() gives an empty string for an absent key as
        // well as for an empty one, so both forms pass.
        QCOMPARE(b.value(u"callTime").toString(), QString());

        // The hang-up of a running call carries its time; the reply's message id is kept.
        reach(m, From::Idle);
        CallMachine talk(me);
        reach(talk, From::Connected);
        // The id passed must be the held call's, otherwise the reply is ignored and srv-7 would
        // not appear in the hang-up below.
        talk.signalAccepted(QJsonObject { { u"msg_id"_qs, u"srv-7"_qs } }, talk.session().id);
        // Ticks count from the connecting phase on, so two of them in a connected call make the
        // callTime of 2 checked below.
        talk.tick();
        talk.tick();
        // The signal is the first effect of a hang-up in a call, ahead of the ones that stop the
        // ringtone and timer, so first() picks its body.
        const QJsonObject h = talk.hangup().effects.first().request;
        // toInt() returns 0 for a JSON string, so the check also requires callTime to be sent as a
        // number.
        QCOMPARE(h.value(u"callTime").toInt(), 2);
        QCOMPARE(h.value(u"code").toInt(), 906);
        QCOMPARE(h.value(u"msg_id").toString(), u"srv-7"_qs);
        QCOMPARE(h.value(u"toContactId").toString(), kBob);
    }
};

// Q_OBJECT is used in a source file here, so the moc output has to be included at the end; without
// it the class has no meta-object and the program does not link.
VT_TEST_GUILESS_MAIN(TestCallMachine)
#include "test_call_machine.moc"
