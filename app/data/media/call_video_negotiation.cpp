#include "data/media/call_video_negotiation.h"

#include "core/audio/audio_error.h"
#include "core/audio/media_module.h"

#include <QList>

namespace vt {

namespace {

// The media sections of a description as the call module's SDP parser reads them; none when
// the module cannot be loaded (then no call has media either).
QList<av::RtcMediaSection> sectionsOf(const QString& sdp)
{
    try {
        return av::rtcBackend().mediaSections(sdp);
    } catch (const AudioError&) {
        return {};
    }
}

// A section that names no direction sends and receives.
bool directionSends(const QString& direction)
{
    return direction.isEmpty() || direction == u"sendrecv" || direction == u"sendonly";
}

bool directionReceives(const QString& direction)
{
    return direction.isEmpty() || direction == u"sendrecv" || direction == u"recvonly";
}

} // namespace

CallVideoNegotiation readVideoNegotiation(
    const QString& offer, const QString& answer, bool weOffered)
{
    CallVideoNegotiation out;
    const QList<av::RtcMediaSection> offered = sectionsOf(offer);
    const QList<av::RtcMediaSection> answered = sectionsOf(answer);
    out.readable = !offered.isEmpty() && !answered.isEmpty();
    qsizetype index = -1;
    for (qsizetype i = 0; i < offered.size(); ++i) {
        if (offered.at(i).kind == u"video" && !offered.at(i).rejected) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return out;
    }
    out.video = true;
    const av::RtcMediaSection& o = offered.at(index);
    if (index >= answered.size() || answered.at(index).kind != u"video") {
        return out;
    }
    const av::RtcMediaSection& a = answered.at(index);
    const bool vp8 = a.codecs.contains(QStringLiteral("VP8"));
    // Whether the peer asked for our picture: its answer as the answerer, its offer else.
    const bool peerWants = weOffered ? (a.rejected || directionReceives(a.direction))
                                     : directionReceives(o.direction);
    if (a.rejected) {
        // A video section turned down whole: no format both sides have.
        out.noCommonFormat = peerWants;
        return out;
    }
    const bool offererSends = directionSends(o.direction) && directionReceives(a.direction);
    const bool answererSends = directionSends(a.direction) && directionReceives(o.direction);
    out.weSend = (weOffered ? offererSends : answererSends) && vp8;
    out.peerSends = weOffered ? answererSends : offererSends;
    // We would have sent: as the offerer the answer names no VP8; as the answerer our answer
    // does not send although the offer asked for our picture (no format we can send in).
    out.noCommonFormat = !out.weSend && peerWants && (weOffered ? !vp8 : true);
    return out;
}

} // namespace vt
