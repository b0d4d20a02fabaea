/*
 * Turns the audio settings into GStreamer element names or source descriptions, with surrounding
 * spaces trimmed. playbackSink() asks silentPlayback() first, so "null" and "fakesink" in any
 * letter case both end as the element "fakesink".
 */
#include "core/audio/audio_settings.h"

#include "core/config/settings.h"

namespace vt::audio {

QString sourceElement()
{
    return setting("VANTORELL_AUDIO_SOURCE", QStringLiteral("autoaudiosrc")).trimmed();
}

QString systemSoundSource()
{
    const QString source = setting(
        "VANTORELL_SYSTEM_SOUND_SOURCE", QStringLiteral("pulsesrc device=@DEFAULT_MONITOR@"))
                               .trimmed();
    // Compared after trimming and without regard to case: " None " also gives the empty string,
    // which stands for no sound.
    if (source.compare(u"none", Qt::CaseInsensitive) == 0) {
        return {};
    }
    // The test source paces itself like a device only when live.
    if (source == u"audiotestsrc") {
        return QStringLiteral("audiotestsrc is-live=true wave=ticks");
    }
    return source;
}

bool silentPlayback()
{
    const QString sink = setting("VANTORELL_AUDIO_SINK").trimmed().toLower();
    return sink == u"null" || sink == u"fakesink";
}

QString playbackSink()
{
    if (silentPlayback()) {
        return QStringLiteral("fakesink");
    }
    return setting("VANTORELL_AUDIO_SINK", QStringLiteral("autoaudiosink")).trimmed();
}

} // namespace vt::audio
