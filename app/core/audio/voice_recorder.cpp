/*
 * Records a voice clip to a file through a media pipeline held in a PipelineBridge. readiness()
 * looks up the source and encoder once on a worker; start() waits for that, builds the pipeline
 * and plays it; stop() finishes the file and returns it, while cancel() drops the pipeline and
 * deletes the file. m_bridge being set is what counts as recording, and m_path names the clip that
 * is still to be stopped or cancelled. Other calls can run during each wait on the pipeline, so
 * the code then checks that the recorder still exists and that m_bridge is still the one it
 * started with.
 */
#include "core/audio/voice_recorder.h"

#include "core/audio/audio_error.h"
#include "core/audio/audio_settings.h"
#include "core/audio/media_module.h"
#include "core/audio/pipeline_bridge.h"
#include "core/media/media_error.h"
#include "core/media/private_folder.h"
#include "core/util/clock.h"
#include "core/util/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace vt {

namespace {

constexpr int kSampleRate = 16'000;
constexpr int kBitRate = 24'000;
// 110 ms in nanoseconds.
constexpr quint64 kLevelIntervalNs = 110'000'000;
// Finishing a clip (end-of-stream through the muxer) takes far less; this only ends a wait
// on a pipeline that has stalled.
constexpr qint64 kFinishLimitMs = 5'000;

// Ends a wait on the pipeline with `error` if it takes longer than the limit.
std::unique_ptr<ClockTimer> limitWait(Clock& clock, audio::PipelineBridge* bridge, QString error)
{
    auto timer = clock.createTimer();
    timer->setSingleShot(true);
    // The bridge is the context object, so the timer cannot call into a bridge that is gone. The
    // caller keeps the timer and ends the limit by destroying it.
    QObject::connect(timer.get(), &ClockTimer::timeout, bridge,
        [bridge, error = std::move(error)]() { bridge->fail(error); });
    timer->start(kFinishLimitMs);
    return timer;
}

void removeQuietly(const QString& path)
{
    // An empty path or a file that was never written is normal here, and a failed removal is
    // ignored.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QFile::remove(path);
    }
}

} // namespace

QString Recording::toString() const
{
    return QStringLiteral("Recording(%1, %2ms, %3 B)").arg(path).arg(durationMs).arg(bytes);
}

// The range is -50 to 0 dBFS: -25 gives 0.5, -60 would give -0.2 and becomes 0, and anything above
// 0 becomes 1.
double VoiceRecorder::levelOf(double dbfs)
{
    return std::clamp((dbfs + 50.0) / 50.0, 0.0, 1.0);
}

SystemVoiceRecorder::SystemVoiceRecorder(Clock& clock, QString folder, QObject* parent)
    : VoiceRecorder(parent)
    , m_clock(clock)
    , m_folder(folder.isEmpty() ? QDir::tempPath() : std::move(folder))
{
}

SystemVoiceRecorder::~SystemVoiceRecorder()
{
    // A clip still being recorded when the engine goes is nobody's: remove it.
    if (m_bridge) {
        // The pipeline goes before the file, so nothing is still writing to it when it is removed.
        dropPipeline();
        removeQuietly(m_path.value_or(QString()));
    }
}

QString SystemVoiceRecorder::encoderElement()
{
    av::Backend& backend = av::backend();
    // The order is the preference: voaacenc is used only where avenc_aac is absent.
    for (const char* name : { "avenc_aac", "voaacenc" }) {
        if (backend.hasElement(QLatin1String(name))) {
            return QLatin1String(name);
        }
    }
    return {};
}

// A start at 5000 ms gives "<folder>/vt_voice_5000.m4a".
QString SystemVoiceRecorder::clipPathFor(qint64 startMs) const
{
    return m_folder + QStringLiteral("/vt_voice_") + QString::number(startMs)
        + QStringLiteral(".m4a");
}

QFuture<SystemVoiceRecorder::Readiness> SystemVoiceRecorder::readiness()
{
    // The future is kept, so warmUp, hasPermission and start share one lookup, whether it is
    // running or done. Its outcome, an error included, stays for the life of the recorder.
    if (!m_readiness) {
        const QString source = audio::sourceElement();
        // The worker gets only a copy of the source name and never touches the recorder, which may
        // be destroyed while the lookup runs.
        m_readiness = QtConcurrent::run([source] {
            Readiness found;
            try {
                found.source = av::backend().hasElement(source);
                found.encoder = encoderElement();
            } catch (const AudioError& e) {
                found.error = e.message();
            }
            return found;
        });
    }
    return *m_readiness;
}

QCoro::Task<> SystemVoiceRecorder::warmUp()
{
    co_await readiness();
}

QCoro::Task<bool> SystemVoiceRecorder::hasPermission()
{
    // The desktop has no microphone permission of its own: the source must exist.
    const Readiness ready = co_await readiness();
    if (!ready.error.isEmpty()) {
        log::warn(u"[录音]", u"无法检查录音设备", ready.error);
    }
    co_return ready.source;
}

void SystemVoiceRecorder::dropPipeline()
{
    m_bridge.reset();
}

QCoro::Task<> SystemVoiceRecorder::start()
{
    if (m_bridge) {
        co_await cancel();
    }
    // Only a folder of the recorder's own is made private; the shared temporary folder is left as
    // it is.
    if (m_folder != QDir::tempPath()) {
        try {
            media::ensurePrivateFolder(m_folder);
        } catch (const MediaError& e) {
            // Passed on as AudioError, the type the other failures of start() have.
            throw AudioError(e.message());
        }
    }
    QPointer<SystemVoiceRecorder> alive(this);
    const Readiness ready = co_await readiness();
    if (!alive) {
        co_return;
    }
    if (!ready.error.isEmpty()) {
        throw AudioError(ready.error);
    }
    const QString encoderName = ready.encoder;
    if (encoderName.isEmpty()) {
        throw AudioError(QStringLiteral("没有可用的 AAC 编码器"));
    }
    const qint64 startMs = m_clock.nowMs();
    const QString path = clipPathFor(startMs);

    const av::RecordSettings settings { audio::sourceElement(), encoderName, path, kSampleRate,
        kBitRate, kLevelIntervalNs };
    QString buildError;
    std::unique_ptr<av::Pipeline> pipeline = av::backend().createRecorder(settings, buildError);
    if (!pipeline) {
        throw AudioError(buildError);
    }
    m_bridge = std::make_unique<audio::PipelineBridge>(std::move(pipeline));
    audio::PipelineBridge* bridge = m_bridge.get();
    connect(bridge, &audio::PipelineBridge::level, this,
        [this](double peakDb) { Q_EMIT amplitude(levelOf(peakDb)); });
    // Set before the pipeline plays, so a cancel during startup finds the file and removes it.
    m_path = path;
    auto guard = limitWait(m_clock, bridge, QStringLiteral("录音启动超时"));
    QPointer<SystemVoiceRecorder> self(this);
    const QString error = co_await bridge->play();
    guard.reset();
    // A cancel, or another start, may have replaced the bridge during the wait. m_path then no
    // longer belongs to this call and must not be touched.
    if (!self || m_bridge.get() != bridge) {
        co_return;
    }
    if (!error.isEmpty()) {
        dropPipeline();
        m_path.reset();
        removeQuietly(path);
        throw AudioError(QStringLiteral("录音启动失败：%1").arg(error));
    }
    // Taken once the pipeline plays, so startup is not counted: a clip named after 1000 that plays
    // from 1400 and is stopped at 4400 lasts 3000 ms.
    m_startMs = m_clock.nowMs();
}

QCoro::Task<std::optional<Recording>> SystemVoiceRecorder::stop()
{
    // Read before finishing, so the time the muxer needs to close the file is not part of the
    // duration.
    const qint64 elapsed = m_clock.nowMs() - m_startMs;
    const std::optional<QString> path = std::exchange(m_path, std::nullopt);
    if (!m_bridge || !path) {
        dropPipeline();
        co_return std::nullopt;
    }
    audio::PipelineBridge* bridge = m_bridge.get();
    auto guard = limitWait(m_clock, bridge, QStringLiteral("录音结束超时"));
    QPointer<SystemVoiceRecorder> self(this);
    const QString error = co_await bridge->finish();
    guard.reset();
    if (!self) {
        co_return std::nullopt;
    }
    // Dropped before the error check, so a failed finish also leaves the recorder idle. A
    // different bridge would belong to a newer recording and stays.
    if (m_bridge.get() == bridge) {
        dropPipeline();
    }
    if (!error.isEmpty()) {
        removeQuietly(*path);
        throw AudioError(QStringLiteral("录音结束失败：%1").arg(error));
    }
    const QFileInfo info(*path);
    co_return Recording { *path, elapsed, info.exists() ? info.size() : 0 };
}

QCoro::Task<> SystemVoiceRecorder::cancel()
{
    const std::optional<QString> path = std::exchange(m_path, std::nullopt);
    dropPipeline();
    if (path) {
        removeQuietly(*path);
    }
    co_return;
}

QCoro::Task<> SystemVoiceRecorder::discard(Recording recording)
{
    // Touches neither m_bridge nor m_path, so a recording in progress is not affected.
    removeQuietly(recording.path);
    co_return;
}

} // namespace vt
