#include "core/audio/audio_settings.h"

#include "core/config/settings.h"

namespace vt::audio {

QString sourceElement()
{
    return setting("VANTORELL_AUDIO_SOURCE", QStringLiteral("autoaudiosrc")).trimmed();
}

bool silentPlayback()
{
    const QString sink = setting("VANTORELL_AUDIO_SINK").trimmed().toLower();
    return sink == u"null" || sink == u"fakesink";
}

} // namespace vt::audio
