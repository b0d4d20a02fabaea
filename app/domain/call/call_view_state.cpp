/*
 * Writes a call state as one line of text: the phase name, then three device switches and two
 * stream flags as true or false.
 */
#include "domain/call/call_view_state.h"

namespace vt {

namespace {
QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

QString CallViewState::toString() const
{
    return QStringLiteral("CallViewState(%1, mic=%2, cam=%3, speaker=%4, local=%5, remote=%6)")
        .arg(callPhaseName(session.phase), flag(microphoneEnabled), flag(cameraEnabled),
            flag(speakerEnabled), flag(hasLocalStream), flag(hasRemoteStream));
}

} // namespace vt
