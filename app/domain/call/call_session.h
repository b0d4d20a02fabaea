#pragma once

#include <QMetaType>
#include <QString>

namespace vt {

// The phases of a one-to-one call. The names travel as text to the call window.
enum class CallPhase { idle, outgoing, incoming, connecting, connected, ended };

[[nodiscard]] QString callPhaseName(CallPhase phase);

// One one-to-one call as the state machine sees it. Only phase, serverId, callTime and code
// change during a call; the rest is fixed when the call begins.
struct CallSession {
    CallPhase phase = CallPhase::idle;
    QString peerId;
    QString peerName;
    QString peerAvatar;
    int type = 0; // 1 video, anything else voice
    bool caller = false;
    QString id; // the call id, a UUID made by the caller
    QString serverId; // the backend's message id ("msg_id"), empty until known
    qint64 callTime = 0; // seconds of conversation
    int code = 0; // end code; 0 while the call runs

    [[nodiscard]] bool isActive() const
    {
        return phase != CallPhase::idle && phase != CallPhase::ended;
    }
    [[nodiscard]] bool isFree() const { return !isActive(); }
    [[nodiscard]] bool isVideo() const { return type == 1; }

    [[nodiscard]] CallSession withPhase(CallPhase p) const
    {
        CallSession s = *this;
        s.phase = p;
        return s;
    }
    [[nodiscard]] CallSession ended(int endCode) const
    {
        CallSession s = *this;
        s.phase = CallPhase::ended;
        s.code = endCode;
        return s;
    }

    bool operator==(const CallSession&) const = default;
    // "CallSession(<phase>, peer=<id>, caller=<bool>, id=<id>, msg=<serverId>, <n>s)"
    [[nodiscard]] QString toString() const;
};

// The end codes on the wire.
namespace callcode {
inline constexpr int none = 0;
inline constexpr int placing = 901;
inline constexpr int cancelled = 902;
inline constexpr int rejected = 903;
inline constexpr int answered = 904;
inline constexpr int reserved = 905;
inline constexpr int hungUp = 906;
inline constexpr int busy = 907;
inline constexpr int noMedia = 908;
} // namespace callcode

// The wording of an end code in the call timeline ("code=<n>" for unknown ones).
[[nodiscard]] QString callEndCodeText(int code);

} // namespace vt

Q_DECLARE_METATYPE(vt::CallSession)
