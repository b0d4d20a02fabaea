/*
 * Finds the group call entry of the call media module and hands out the backend behind it. The
 * candidates are tried in order, and the first that loads and whose entry answers a pointer wins;
 * the reasons of the others are joined into one error text.
 */
#include "core/audio/sfu_rtc_backend.h"

#include "core/audio/audio_error.h"
#include "core/audio/media_module.h"
#include "core/util/log.h"

#include <QLibrary>

namespace vt::av {

namespace {

struct SfuLoaded {
    SfuRtcBackend* entry = nullptr;
    QString error;
};

SfuLoaded loadSfu()
{
    QStringList failures;
    for (const QString& candidate : moduleCandidates(QLatin1String(kRtcModule))) {
        // Never unloaded, like the module's other entry.
        QLibrary library(candidate);
        if (!library.load()) {
            failures << library.errorString();
            continue;
        }
        using Entry = SfuRtcBackend* (*)();
        auto entry = reinterpret_cast<Entry>(library.resolve(kSfuEntry));
        if (SfuRtcBackend* found = entry ? entry() : nullptr) {
            return { found, {} };
        }
        failures << library.errorString();
    }
    SfuLoaded failed { nullptr, failures.join(QStringLiteral("; ")) };
    log::warn(u"[群通话]", u"媒体模块载入失败", failed.error);
    return failed;
}

} // namespace

SfuRtcBackend& sfuRtcBackend()
{
    // The load runs once, even when threads race here. A failure is kept too: later calls throw
    // again without another try.
    static const SfuLoaded loaded = loadSfu();
    if (!loaded.entry) {
        throw AudioError(
            QStringLiteral("模块不可用（%1）：%2").arg(QLatin1String(kRtcModule), loaded.error));
    }
    return *loaded.entry;
}

} // namespace vt::av
