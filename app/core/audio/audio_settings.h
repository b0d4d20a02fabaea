#pragma once

#include <QString>

namespace vt::audio {

// The GStreamer element that records the microphone: VANTORELL_AUDIO_SOURCE, by default
// "autoaudiosrc". Tests and machines without a sound card set "audiotestsrc".
[[nodiscard]] QString sourceElement();

// The computer's sound that a screen share sends: VANTORELL_SYSTEM_SOUND_SOURCE, a GStreamer
// source description, by default the sound server's monitor of the default output
// ("pulsesrc device=@DEFAULT_MONITOR@"); "none" shares no sound. Tests set "audiotestsrc".
[[nodiscard]] QString systemSoundSource();

// VANTORELL_AUDIO_SINK "null" or "fakesink": playback runs its course without sound (tests).
[[nodiscard]] bool silentPlayback();

// The sink factory that calls play their sound into: VANTORELL_AUDIO_SINK, by default the
// desktop's output ("autoaudiosink"); "fakesink" when playback is silent.
[[nodiscard]] QString playbackSink();

} // namespace vt::audio
