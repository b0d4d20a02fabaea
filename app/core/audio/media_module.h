#pragma once

#include "core/audio/media_backend.h"
#include "core/audio/qr_backend.h"
#include "core/audio/rtc_backend.h"

#include <QStringList>

namespace vt::av {

// The modules below are loaded on first use, on any thread, and kept for the process. Each
// throws AudioError (every time) when its module cannot be loaded.

// Players, recording and media lengths (Qt Multimedia, GStreamer).
[[nodiscard]] Backend& backend();
// QR codes (ZXing).
[[nodiscard]] QrEncoder& qrEncoder();
// Calls' peer connections (GStreamer webrtcbin).
[[nodiscard]] RtcBackend& rtcBackend();

// Where a module is looked for, in order: beside the program, in the library folder of an
// installed program, then in the build tree.
[[nodiscard]] QStringList moduleCandidates(const QString& module);

} // namespace vt::av
