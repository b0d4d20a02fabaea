/*
 * Turns call phases, sessions and end codes into text. The phase names also serve the session's
 * own text form, while the end code wording is for people reading the call timeline.
 */
#include "domain/call/call_session.h"

namespace vt {

// The names travel to the call window, so changing one changes what that side receives. There is
// no default case, which lets compilers warn about a phase added without a name; a value outside
// the enum reads as "idle".
QString callPhaseName(CallPhase phase)
{
    switch (phase) {
    case CallPhase::idle:
        return QStringLiteral("idle");
    case CallPhase::outgoing:
        return QStringLiteral("outgoing");
    case CallPhase::incoming:
        return QStringLiteral("incoming");
    case CallPhase::connecting:
        return QStringLiteral("connecting");
    case CallPhase::connected:
        return QStringLiteral("connected");
    case CallPhase::ended:
        return QStringLiteral("ended");
    }
    return QStringLiteral("idle");
}

QString CallSession::toString() const
{
    return QStringLiteral("CallSession(%1, peer=%2, caller=%3, id=%4, msg=%5, %6s)")
        .arg(callPhaseName(phase), peerId,
            caller ? QStringLiteral("true") : QStringLiteral("false"), id, serverId)
        .arg(callTime);
}

// Code 0 has wording of its own, since a call can end without a code. An unlisted one keeps its
// number: 950 gives "code=950".
QString callEndCodeText(int code)
{
    switch (code) {
    case callcode::none:
        return QStringLiteral("无码（对端被动关页/多端处理）");
    case callcode::placing:
        return QStringLiteral("901 本机发起");
    case callcode::cancelled:
        return QStringLiteral("902 取消或拨号超时");
    case callcode::rejected:
        return QStringLiteral("903 拒接");
    case callcode::answered:
        return QStringLiteral("904 已接听");
    case callcode::reserved:
        return QStringLiteral("905（老端从未发过）");
    case callcode::hungUp:
        return QStringLiteral("906 通话中挂断");
    case callcode::busy:
        return QStringLiteral("907 忙线");
    case callcode::noMedia:
        return QStringLiteral("908 对方取不到麦克风/摄像头");
    default:
        return QStringLiteral("code=%1").arg(code);
    }
}

} // namespace vt
