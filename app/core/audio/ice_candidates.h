#pragma once

#include <QString>
#include <QStringView>

namespace vt::av {

// Whether the other side of a call can use this local ICE candidate ("candidate:…", with or
// without "a="). An IPv6 link-local address names no zone the peer could reach it through (a
// zone is an interface index of this machine), so a peer cannot even add such a candidate;
// every other candidate, and a line that does not parse as one, is left to the peer.
[[nodiscard]] bool usableCandidate(QStringView line);

// The description without the candidate lines that the peer cannot use, written by the call
// module's SDP parser (which it loads); as it was when it has none.
[[nodiscard]] QString withoutUnusableCandidates(const QString& sdp);

} // namespace vt::av
