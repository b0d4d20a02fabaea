#include "core/audio/ice_candidates.h"

#include "core/audio/media_module.h"

#include <QList>

namespace vt::av {

namespace {

// fe80::/10, with or without a zone ("fe80::1%eth0").
bool linkLocalIpv6(QStringView address)
{
    if (!address.contains(u':')) {
        return false;
    }
    const QStringView head = address.left(address.indexOf(u':'));
    bool ok = false;
    const uint hextet = head.toUInt(&ok, 16);
    return ok && head.size() == 4 && (hextet & 0xffc0U) == 0xfe80U;
}

} // namespace

bool usableCandidate(QStringView line)
{
    line = line.trimmed();
    if (line.startsWith(u"a=")) {
        line = line.mid(2);
    }
    if (!line.startsWith(u"candidate:")) {
        return true;
    }
    // candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type> …
    const QList<QStringView> fields = line.split(u' ', Qt::SkipEmptyParts);
    return fields.size() < 5 || !linkLocalIpv6(fields.at(4));
}

QString withoutUnusableCandidates(const QString& sdp)
{
    if (!sdp.contains(u"candidate:")) {
        return sdp;
    }
    return rtcBackend().withoutCandidates(sdp, usableCandidate);
}

} // namespace vt::av
