/*
 * Turns call effects into short text. toString reads only the payload field that belongs to the
 * effect's kind, and callEffectsText joins the results in list order. Session descriptions are
 * shown by length alone, so their content does not end up in the text.
 */
#include "domain/call/call_effect.h"

#include "core/util/json.h"

#include <QStringList>

namespace vt {

QString CallEffect::event() const
{
    return json::asText(request.value(u"event"));
}

QString CallEffect::toString() const
{
    switch (kind) {
    case Kind::SendSignal:
        return QStringLiteral("SendSignal(%1)").arg(event());
    case Kind::ShowToast:
        return QStringLiteral("ShowToast(%1)").arg(key);
    case Kind::PlayRingtone:
        return QStringLiteral("PlayRingtone()");
    case Kind::StopRingtone:
        return QStringLiteral("StopRingtone()");
    case Kind::StartCallTimer:
        return QStringLiteral("StartCallTimer()");
    case Kind::StopCallTimer:
        return QStringLiteral("StopCallTimer()");
    case Kind::RequestLocalMedia:
        return QStringLiteral("RequestLocalMedia(type=%1)").arg(type);
    case Kind::CreateOffer:
        return QStringLiteral("CreateOffer()");
    case Kind::AcceptRemoteOffer:
        return QStringLiteral("AcceptRemoteOffer(sdp=%1 字节)").arg(sdp.size());
    case Kind::ApplyRemoteAnswer:
        return QStringLiteral("ApplyRemoteAnswer(sdp=%1 字节)").arg(sdp.size());
    case Kind::AddIceCandidate:
        // Only the media section id is printed; the candidate line itself, which carries network
        // addresses, stays out.
        return QStringLiteral("AddIceCandidate(%1)").arg(json::asText(candidate.value(u"sdpMid")));
    case Kind::EndCall:
        return QStringLiteral("EndCall()");
    }
    // Reached only if kind holds a value outside the enum, as each enumerator returns above.
    return {};
}

QString callEffectsText(const CallEffects& effects)
{
    QStringList parts;
    for (const CallEffect& e : effects) {
        parts << e.toString();
    }
    // An empty list gives "[]".
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace vt
