#pragma once

#include <QString>

namespace vt {

// What an offer and its answer settled for the video of a call, read from the two SDP texts.
struct CallVideoNegotiation {
    bool readable = false; // both texts have media sections
    bool video = false; // the offer has a video section
    bool weSend = false; // our camera's picture goes to the peer
    bool peerSends = false; // the peer's picture comes to us
    // We would send and the peer would take a picture, but the two sides share no video
    // format we can send (VP8): a rejected video section, or one answered without VP8.
    bool noCommonFormat = false;

    bool operator==(const CallVideoNegotiation&) const = default;
};

// Reads the first video section of `offer` and the section at the same place in `answer`
// through the call module's SDP parser; `weOffered` says which side we are. Never fails: a text
// it cannot read gives no video.
[[nodiscard]] CallVideoNegotiation readVideoNegotiation(
    const QString& offer, const QString& answer, bool weOffered);

} // namespace vt
