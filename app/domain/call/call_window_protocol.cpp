/*
 * Turns call states and media samples into variant maps for the call window and back, and defines
 * the failures a window command can end with. Writers and readers come in pairs that must use the
 * same keys: a key changed on one side reads as its default on the other, with no error. The
 * readers check the type of each value before taking it. The two predicates at the end sort
 * failures; CallWindowMediaEngine asks the first whether to carry the call in-process.
 */
#include "domain/call/call_window_protocol.h"

#include "core/channel/channel_errors.h"
#include "data/media/call_media_engine.h"

#include <QJsonObject>

namespace vt {

namespace {

// Used where a missing value means false. Its counterpart isFalse serves the fields that default
// to true: negated, it gives false only for a real boolean false.
bool isTrue(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

bool isFalse(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool && !v.toBool();
}

QString textOf(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// Needed because QVariant would also convert text such as "12" or a boolean to a number; those are
// turned away here.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Goes through double, so a fraction is cut towards zero (12.9 gives 12) and whole numbers are
// exact up to 2^53. A missing or non-numeric value gives 0.
qint64 integerOf(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    return isNumber(v) ? qint64(v.toDouble()) : 0;
}

// Matches against the names callPhaseName gives. An unknown name reads as idle, so a new phase
// must be added to this list too.
CallPhase phaseOf(const QVariant& v)
{
    const QString name = v.typeId() == QMetaType::QString ? v.toString() : QString();
    for (CallPhase p : { CallPhase::idle, CallPhase::outgoing, CallPhase::incoming,
             CallPhase::connecting, CallPhase::connected, CallPhase::ended }) {
        if (callPhaseName(p) == name) {
            return p;
        }
    }
    return CallPhase::idle;
}

bool unreachableCode(const QString& code)
{
    return code == u"CHANNEL_UNREGISTERED" || code == u"CHANNEL_NOT_FOUND" || code == u"NO_HANDLER";
}

} // namespace

// Drops a server entirely when either key is present, even with an empty value, instead of
// stripping the account from it. Of one entry with only "urls" and one with "urls" and "username",
// just the first remains; entries that are not objects go as well.
QJsonArray iceWithoutAccounts(const QJsonArray& servers)
{
    QJsonArray out;
    for (const QJsonValue& entry : servers) {
        const QJsonObject server = entry.toObject();
        if (entry.isObject() && !server.contains(QStringLiteral("username"))
            && !server.contains(QStringLiteral("credential"))) {
            out.append(server);
        }
    }
    return out;
}

DesktopWindowArgs CallWindowSpec::toArgs() const
{
    DesktopWindowArgs args;
    args.kind = DesktopWindowKind::call;
    args.id = peerId;
    args.title = peerName;
    args.avatar = peerAvatar;
    args.video = video;
    args.caller = isCaller;
    // Only servers without accounts go into the window's arguments; the spec's own list stays
    // complete.
    args.ice = iceWithoutAccounts(iceServers).toVariantList();
    return args;
}

// The session id, the speaker switch and inPip are not sent; callViewStateFrom leaves the id at
// its default and sets the other two to fixed values.
QVariantMap callStatePayload(const CallViewState& state)
{
    const CallSession& s = state.session;
    return {
        { QStringLiteral("phase"), callPhaseName(s.phase) },
        { QStringLiteral("peerId"), s.peerId },
        { QStringLiteral("peerName"), s.peerName },
        { QStringLiteral("peerAvatar"), s.peerAvatar },
        { QStringLiteral("video"), s.type == 1 },
        { QStringLiteral("isCaller"), s.caller },
        { QStringLiteral("callTime"), s.callTime },
        { QStringLiteral("microphoneEnabled"), state.microphoneEnabled },
        { QStringLiteral("cameraEnabled"), state.cameraEnabled },
        { QStringLiteral("hasLocalStream"), state.hasLocalStream },
        { QStringLiteral("hasRemoteStream"), state.hasRemoteStream },
        { QStringLiteral("remoteBig"), state.remoteBig },
        { QStringLiteral("canShareScreen"), state.canShareScreen },
        { QStringLiteral("screenSharing"), state.screenSharing },
        { QStringLiteral("peerVideo"), state.peerVideo },
        { QStringLiteral("cameraBlocked"), state.cameraBlocked },
    };
}

CallViewState callViewStateFrom(const QVariantMap& p)
{
    CallViewState state;
    CallSession& s = state.session;
    s.phase = phaseOf(p.value(QStringLiteral("phase")));
    s.peerId = textOf(p, QStringLiteral("peerId"));
    s.peerName = textOf(p, QStringLiteral("peerName"));
    s.peerAvatar = textOf(p, QStringLiteral("peerAvatar"));
    // Only the video flag crosses over, so type 1 comes back as 1 and any other type as 0.
    s.type = isTrue(p.value(QStringLiteral("video"))) ? 1 : 0;
    s.caller = isTrue(p.value(QStringLiteral("isCaller")));
    s.callTime = integerOf(p, QStringLiteral("callTime"));
    // On unless the window is told otherwise, matching the defaults of CallViewState; peerVideo
    // below is read the same way.
    state.microphoneEnabled = !isFalse(p.value(QStringLiteral("microphoneEnabled")));
    state.cameraEnabled = !isFalse(p.value(QStringLiteral("cameraEnabled")));
    state.speakerEnabled = true;
    state.hasLocalStream = isTrue(p.value(QStringLiteral("hasLocalStream")));
    state.hasRemoteStream = isTrue(p.value(QStringLiteral("hasRemoteStream")));
    state.remoteBig = isTrue(p.value(QStringLiteral("remoteBig")));
    state.inPip = false;
    state.canShareScreen = isTrue(p.value(QStringLiteral("canShareScreen")));
    state.screenSharing = isTrue(p.value(QStringLiteral("screenSharing")));
    state.peerVideo = !isFalse(p.value(QStringLiteral("peerVideo")));
    state.cameraBlocked = isTrue(p.value(QStringLiteral("cameraBlocked")));
    return state;
}

QVariantMap callSamplePayload(const CallMediaSample& sample)
{
    return {
        { QStringLiteral("roundTripMs"),
            sample.roundTripMs ? QVariant(*sample.roundTripMs) : QVariant() },
        { QStringLiteral("localCandidateType"), sample.localCandidateType },
        { QStringLiteral("remoteCandidateType"), sample.remoteCandidateType },
        { QStringLiteral("protocol"), sample.protocol },
        { QStringLiteral("bytesSent"), sample.bytesSent },
        { QStringLiteral("bytesReceived"), sample.bytesReceived },
        { QStringLiteral("packetsLost"), sample.packetsLost },
        { QStringLiteral("jitterMs"), sample.jitterMs },
        { QStringLiteral("framesPerSecond"), sample.framesPerSecond },
        // The picture's own counters, which the call's log line and the sheet show.
        { QStringLiteral("videoFramesSent"), sample.videoFramesSent },
        { QStringLiteral("videoFramesReceived"), sample.videoFramesReceived },
        { QStringLiteral("videoFramesDecoded"), sample.videoFramesDecoded },
        { QStringLiteral("videoBytesSent"), sample.videoBytesSent },
        { QStringLiteral("videoBytesReceived"), sample.videoBytesReceived },
    };
}

CallMediaSample callSampleFrom(const QVariantMap& p)
{
    CallMediaSample sample;
    const QVariant rtt = p.value(QStringLiteral("roundTripMs"));
    if (isNumber(rtt)) {
        sample.roundTripMs = qint64(rtt.toDouble());
    }
    sample.localCandidateType = textOf(p, QStringLiteral("localCandidateType"));
    sample.remoteCandidateType = textOf(p, QStringLiteral("remoteCandidateType"));
    sample.protocol = textOf(p, QStringLiteral("protocol"));
    sample.bytesSent = integerOf(p, QStringLiteral("bytesSent"));
    sample.bytesReceived = integerOf(p, QStringLiteral("bytesReceived"));
    sample.packetsLost = integerOf(p, QStringLiteral("packetsLost"));
    sample.jitterMs = integerOf(p, QStringLiteral("jitterMs"));
    sample.framesPerSecond = integerOf(p, QStringLiteral("framesPerSecond"));
    sample.videoFramesSent = integerOf(p, QStringLiteral("videoFramesSent"));
    sample.videoFramesReceived = integerOf(p, QStringLiteral("videoFramesReceived"));
    sample.videoFramesDecoded = integerOf(p, QStringLiteral("videoFramesDecoded"));
    sample.videoBytesSent = integerOf(p, QStringLiteral("videoBytesSent"));
    sample.videoBytesReceived = integerOf(p, QStringLiteral("videoBytesReceived"));
    return sample;
}

// The text is built from the members because the parameters have been moved from by then. This
// relies on m_method and m_error being declared before m_what, as members are initialised in
// declaration order.
CallWindowCommandFailed::CallWindowCommandFailed(QString method, QString error)
    : m_method(std::move(method))
    , m_error(std::move(error))
    , m_what((QStringLiteral("CallWindowCommandFailed(") + m_method + QStringLiteral(": ") + m_error
          + QLatin1Char(')'))
                 .toUtf8())
{
}

CallWindowLost::CallWindowLost(QString method)
    : m_method(std::move(method))
    , m_what((QStringLiteral("CallWindowLost(") + m_method + QLatin1Char(')')).toUtf8())
{
}

// For 5000 and "open" the text is "TimeoutException(5000 ms: open)".
CallWindowTimeout::CallWindowTimeout(QString method, qint64 ms)
    : m_what(QStringLiteral("TimeoutException(%1 ms: %2)").arg(ms).arg(method).toUtf8())
{
}

// Being a CallMediaException, it counts as unreachable below; a caller that must not fall back for
// an ended call has to catch it first, as deliver does.
CallWindowCallEnded::CallWindowCallEnded()
    : CallMediaException(QStringLiteral("这通电话已经结束了（窗口目标已清空）"))
{
}

bool isCallWindowUnreachable(const std::exception& error)
{
    // Asked first, so a failed command stays "reached" whatever base class it may share with the
    // types below. deliver then passes the error on and keeps the window.
    if (dynamic_cast<const CallWindowCommandFailed*>(&error)) {
        return false;
    }
    if (dynamic_cast<const CallWindowLost*>(&error)
        || dynamic_cast<const CallMediaException*>(&error)
        || dynamic_cast<const MissingPluginException*>(&error)
        || dynamic_cast<const CallWindowTimeout*>(&error)) {
        return true;
    }
    // The code decides here: "NO_HANDLER" gives true, a code outside the three known ones gives
    // false.
    if (const auto* platform = dynamic_cast<const PlatformException*>(&error)) {
        return unreachableCode(platform->code());
    }
    return false;
}

// Narrower than isCallWindowUnreachable: a timeout, a lost window or a media failure gives false
// here, since none of them proves that the command was never received.
bool callWindowNeverReached(const std::exception& error)
{
    if (dynamic_cast<const MissingPluginException*>(&error)) {
        return true;
    }
    if (const auto* platform = dynamic_cast<const PlatformException*>(&error)) {
        return unreachableCode(platform->code());
    }
    return false;
}

} // namespace vt
