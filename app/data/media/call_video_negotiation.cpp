#include "data/media/call_video_negotiation.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace vt {

namespace {

struct SdpSection {
    QString kind;
    bool portZero = false;
    bool bundleOnly = false; // port 0 then only says "on the bundle's transport"
    bool rejected = false; // port 0 without "bundle-only"
    QString direction = QStringLiteral("sendrecv");
    QStringList codecs; // encoding names of the rtpmap lines, in upper case
};

QList<SdpSection> sdpSectionsOf(const QString& sdp)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
    QList<SdpSection> out;
    for (const QString& raw : sdp.split(lineBreak)) {
        const QString line = raw.trimmed();
        if (line.startsWith(u"m=")) {
            const QStringList words = line.mid(2).split(u' ', Qt::SkipEmptyParts);
            SdpSection s;
            s.kind = words.value(0);
            s.portZero = words.value(1) == u"0";
            out << s;
            continue;
        }
        if (out.isEmpty() || !line.startsWith(u"a=")) {
            continue;
        }
        const QString rest = line.mid(2);
        if (rest == u"bundle-only") {
            out.last().bundleOnly = true;
        } else if (rest == u"sendrecv" || rest == u"sendonly" || rest == u"recvonly"
            || rest == u"inactive") {
            out.last().direction = rest;
        } else if (rest.startsWith(u"rtpmap:")) {
            // "rtpmap:96 VP8/90000"
            out.last().codecs << rest.section(u' ', 1, 1).section(u'/', 0, 0).toUpper();
        }
    }
    for (SdpSection& s : out) {
        s.rejected = s.portZero && !s.bundleOnly;
    }
    return out;
}

bool directionSends(const QString& direction)
{
    return direction == u"sendrecv" || direction == u"sendonly";
}

bool directionReceives(const QString& direction)
{
    return direction == u"sendrecv" || direction == u"recvonly";
}

} // namespace

CallVideoNegotiation readVideoNegotiation(
    const QString& offer, const QString& answer, bool weOffered)
{
    CallVideoNegotiation out;
    const QList<SdpSection> offered = sdpSectionsOf(offer);
    const QList<SdpSection> answered = sdpSectionsOf(answer);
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
    const SdpSection& o = offered.at(index);
    if (index >= answered.size() || answered.at(index).kind != u"video") {
        return out;
    }
    const SdpSection& a = answered.at(index);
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
