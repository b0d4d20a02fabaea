#pragma once

#include "domain/call/call_session.h"

#include <QString>

namespace vt {

// What the call screens show of the current call.
struct CallViewState {
    CallSession session;
    bool microphoneEnabled = true;
    bool cameraEnabled = true;
    bool speakerEnabled = true;
    bool hasLocalStream = false;
    bool hasRemoteStream = false;
    bool remoteBig = false; // the remote picture is the large one
    bool inPip = false; // never on the desktop
    bool canShareScreen = false;
    bool screenSharing = false;
    // The peer sends a picture (false: a video call it answered or offered audio-only; its
    // avatar stands in for the picture).
    bool peerVideo = true;
    // Our camera cannot be sent: the peer has no video format in common with us.
    bool cameraBlocked = false;

    [[nodiscard]] bool isActive() const { return session.isActive(); }
    [[nodiscard]] bool isVideo() const { return session.type == 1; }
    bool operator==(const CallViewState&) const = default;
    // "CallViewState(<phase>, mic=.., cam=.., speaker=.., local=.., remote=..)"
    [[nodiscard]] QString toString() const;
};

} // namespace vt
