#pragma once

// Session descriptions as the call media module reads and writes them: every SDP text, ours and
// the peer's, goes through gst_sdp here; the app reaches the reading through RtcBackend.
// Internal to the call media module.
#include "core/audio/rtc_backend.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

#include <gst/sdp/sdp.h>

namespace vt::av::rtc {

// The text of a description, "" for none.
[[nodiscard]] QString sdpText(const GstSDPMessage* sdp);
// A description parsed from its text (the caller frees it), or null when it does not parse.
[[nodiscard]] GstSDPMessage* parseSdp(const QString& text);

// Whether the section was turned down: port 0 without "bundle-only" (port 0 with it only says
// "on the bundle's transport", how an offer puts every section after the first).
[[nodiscard]] bool sectionRejected(const GstSDPMedia* media);
// The media sections of a description's text, in order; none for a text with no section.
[[nodiscard]] QList<RtcMediaSection> mediaSections(const QString& text);
// The description without the candidate attributes that `keep` turns down (it is given the
// attribute as "candidate:…"). A text that loses none is returned as it was; one that does is
// written again, with the line ends it had.
[[nodiscard]] QString withoutCandidates(
    const QString& text, const std::function<bool(QStringView candidate)>& keep);

// The payload number that a section of a description gives a codec ("opus", 48000, 2 for
// "a=rtpmap:109 opus/48000/2"; the name in any letter case, channels 0 for video), or -1 when
// the section does not list it. An answer takes the offer's number for each codec it sends
// (RFC 3264), so a peer that numbers its codecs otherwise gets what it asked for.
[[nodiscard]] int offeredPayload(
    const GstSDPMedia* media, const QString& encoding, int clockRate, int channels);
// The stream a description names for the section of `mid` ("a=msid:<stream> <track>"), or "".
[[nodiscard]] QString streamOfMid(const GstSDPMessage* sdp, const QString& mid);

// A remote description made safe for webrtcbin's bundle: a section the peer rejected (port 0,
// not "bundle-only"), and every section of the bundle group, gets the ICE credentials of the
// bundle's first section. webrtcbin 1.22 sets the remote credentials of the one bundled
// transport from every section that is not "bundle-only", the last one winning, so a rejected
// section's own credentials (which a browser writes) would answer the peer's checks with a
// user name it does not know; and it refuses an offer whose bundled sections each name a
// transport of their own, which an offerer may write (RFC 8843: the answerer takes the first
// section's transport). Returns the number of sections rewritten.
int shareBundleCredentials(GstSDPMessage* sdp);

} // namespace vt::av::rtc
