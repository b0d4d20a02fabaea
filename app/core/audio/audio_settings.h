#pragma once

#include <QString>

namespace vt::audio {

// The GStreamer element that records the microphone: VANTORELL_AUDIO_SOURCE, by default
// "autoaudiosrc". Tests and machines without a sound card set "audiotestsrc".
[[nodiscard]] QString sourceElement();

// VANTORELL_AUDIO_SINK "null" or "fakesink": playback runs its course without sound (tests).
[[nodiscard]] bool silentPlayback();

} // namespace vt::audio
