#pragma once

#include "domain/call/call_effect.h"
#include "domain/call/call_session.h"
#include "domain/call/call_signal.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace vt {

// The session after an input and what to do about it, in order.
struct CallOutcome {
    CallSession session;
    CallEffects effects;

    // "CallOutcome(<session>, [<effects>])"
    [[nodiscard]] QString toString() const;
};

// Remembers that another device of this user, or the current peer, is in a call, so this
// device does not place a second one meanwhile. The holder is free (false), anonymous (true)
// or a peer's user id.
class CallLock {
public:
    [[nodiscard]] bool isLocked() const { return m_locked; }
    // The peer id when a peer holds it; empty otherwise.
    [[nodiscard]] const QString& peer() const { return m_peer; }
    void lockAnonymous()
    {
        m_locked = true;
        m_peer.clear();
    }
    void lockFor(const QString& peerId)
    {
        m_locked = true;
        m_peer = peerId;
    }
    void unlock()
    {
        m_locked = false;
        m_peer.clear();
    }
    // A code of this user's own signals that ends a call releases the lock.
    void ownSignal(int code);
    void peerOffline(const QString& peerId);
    // "CallLock(false)", "CallLock(true)", "CallLock(<peer>)"
    [[nodiscard]] QString toString() const;

private:
    bool m_locked = false;
    QString m_peer;
};

// Decides everything about one one-to-one call that needs no device, network or timer:
// every input gives the next session and the effects to carry out, in order. It never
// performs an effect and never fails; inputs that do not fit the phase change nothing.
//
// Signals are taken only from the current call's peer (or this user's own devices), with the
// current call's id or without one. While a call runs, a signal of another call never changes
// it: it is answered busy (a "busy" itself never is), and its "offer", "answer" or "hangup"
// still sets or frees the lock.
class CallMachine {
public:
    explicit CallMachine(QString selfId = {});

    [[nodiscard]] const QString& selfId() const { return m_selfId; }
    [[nodiscard]] const CallSession& session() const { return m_session; }
    [[nodiscard]] const CallLock& lock() const { return m_lock; }

    CallOutcome start(const QString& peerId, const QString& peerName, const QString& peerAvatar,
        bool canTalk, int type, bool callsEnabled);
    CallOutcome accept();
    CallOutcome hangup();
    CallOutcome remote(const CallSignal& signal, bool pageOpen);
    CallOutcome mediaReady();
    CallOutcome mediaFailed();
    CallOutcome localOffer(const QString& sdp);
    CallOutcome localAnswer(const QString& sdp);
    CallOutcome localIceCandidate(const QJsonObject& candidate);
    CallOutcome mediaConnected();
    CallOutcome timeout();
    CallOutcome ringTimeout();
    CallOutcome tick();
    // The backend's reply to a signal that the call `callId` posted; a reply of another call,
    // or one that arrives after the call ended, changes nothing.
    CallOutcome signalAccepted(const QJsonObject& reply, const QString& callId);
    CallOutcome peerOnline(const QString& peerId);
    CallOutcome peerOffline(const QString& peerId);
    CallOutcome reset();
    // The lock outlived its call (no signal of it for a long time, or a reconnect).
    void releaseLock() { m_lock.unlock(); }

private:
    CallOutcome out(CallEffects effects = {}) const { return { m_session, std::move(effects) }; }
    [[nodiscard]] QJsonObject request(const QString& event, std::optional<int> code = {},
        std::optional<int> status = {}, std::optional<qint64> callTime = {},
        const QString& sdp = {}, std::optional<QJsonObject> candidate = {}) const;
    [[nodiscard]] static QJsonObject busyReply(const CallSignal& signal);
    CallOutcome hangupWith(int code);
    CallEffects endEffects(int code);
    void updateServerId(const QString& msgId);
    void dropLocalOffer();
    // True when the signal belongs to the current call: its id (or no id on either side),
    // from its peer or an echo.
    [[nodiscard]] bool ofCurrentCall(const CallSignal& signal, bool echo) const;

    QString m_selfId;
    CallLock m_lock;
    CallSession m_session;
    bool m_mediaReady = false;
    std::optional<QString> m_bufferedOffer;
    std::optional<QString> m_localOffer;
    bool m_answerReceived = false;
    int m_offerResends = 0;
    int m_callingResends = 0;
};

} // namespace vt
