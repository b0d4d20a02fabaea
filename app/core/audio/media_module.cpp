#include "core/audio/media_module.h"

#include "core/audio/audio_error.h"
#include "core/util/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace vt::av {

namespace {

template <typename T> struct Loaded {
    T* entry = nullptr;
    QString error;
};

// The object the module's entry answers, or why there is none.
template <typename T> Loaded<T> load(const QString& module, const char* entryName)
{
    QStringList failures;
    for (const QString& candidate : moduleCandidates(module)) {
        // Never unloaded: its objects live as long as the process.
        QLibrary library(candidate);
        if (!library.load()) {
            failures << library.errorString();
            continue;
        }
        using Entry = T* (*)();
        auto entry = reinterpret_cast<Entry>(library.resolve(entryName));
        if (T* found = entry ? entry() : nullptr) {
            log::line(QStringLiteral("[媒体] 已载入模块：") + library.fileName());
            return { found, {} };
        }
        failures << library.errorString();
    }
    Loaded<T> failed { nullptr, failures.join(QStringLiteral("; ")) };
    log::warn(u"[媒体]", u"模块载入失败", module + QStringLiteral("：") + failed.error);
    return failed;
}

template <typename T> T& use(const Loaded<T>& loaded, const char* module)
{
    if (!loaded.entry) {
        throw AudioError(
            QStringLiteral("模块不可用（%1）：%2").arg(QLatin1String(module), loaded.error));
    }
    return *loaded.entry;
}

} // namespace

QStringList moduleCandidates(const QString& module)
{
    QStringList candidates;
    const QString programDir = QCoreApplication::applicationDirPath();
    if (!programDir.isEmpty()) {
        candidates << programDir + u'/' + module;
        candidates << QDir::cleanPath(programDir + QStringLiteral("/" VT_MEDIA_MODULE_LIBDIR))
                + u'/' + module;
    }
    candidates << QStringLiteral(VT_MEDIA_MODULE_BUILD_DIR) + u'/' + module;
    candidates.removeDuplicates();
    return candidates;
}

Backend& backend()
{
    // Initialised once, whichever thread asks first.
    static const Loaded<Backend> loaded = load<Backend>(QLatin1String(kMediaModule), kMediaEntry);
    return use(loaded, kMediaModule);
}

RtcBackend& rtcBackend()
{
    static const Loaded<RtcBackend> loaded = load<RtcBackend>(QLatin1String(kRtcModule), kRtcEntry);
    return use(loaded, kRtcModule);
}

QrEncoder& qrEncoder()
{
    static const Loaded<QrEncoder> loaded = load<QrEncoder>(QLatin1String(kQrModule), kQrEntry);
    return use(loaded, kQrModule);
}

} // namespace vt::av
