#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vt {

class Clock;
namespace audio {
class PipelineBridge;
}

// A finished voice clip.
struct Recording {
    QString path;
    // From start to stop on the recorder's stopwatch.
    qint64 durationMs = 0;
    // 0 when the file cannot be read.
    qint64 bytes = 0;

    // "Recording(<path>, <ms>ms, <bytes> B)".
    [[nodiscard]] QString toString() const;
    friend bool operator==(const Recording&, const Recording&) = default;
};

// Records one voice clip at a time into a temporary file.
class VoiceRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Makes ready what recording needs, off the GUI thread, so that a press later starts at
    // once; a start before it ends waits for it without blocking. Nothing by default.
    virtual QCoro::Task<> warmUp() { co_return; }
    virtual QCoro::Task<bool> hasPermission() = 0;
    virtual QCoro::Task<> start() = 0;
    // The clip, or none when nothing was being recorded.
    virtual QCoro::Task<std::optional<Recording>> stop() = 0;
    // Stops and deletes the clip.
    virtual QCoro::Task<> cancel() = 0;
    virtual QCoro::Task<> discard(Recording recording) = 0;
    [[nodiscard]] virtual bool isRecording() const = 0;

    // An input level in dBFS as 0..1: (dB + 50) / 50, clamped.
    [[nodiscard]] static double levelOf(double dbfs);

Q_SIGNALS:
    // Input level between 0 and 1, about every 110 ms while recording.
    void amplitude(double level);
};

// Records AAC-LC in MP4 (".m4a"), 16 kHz mono at 24 kbit/s, through a GStreamer pipeline
// whose source is the setting VANTORELL_AUDIO_SOURCE. No gain control, echo cancellation
// or noise suppression is added.
class SystemVoiceRecorder final : public VoiceRecorder {
    Q_OBJECT
public:
    // Clips go to `folder` (by default the temporary folder); times come from `clock`.
    explicit SystemVoiceRecorder(Clock& clock, QString folder = {}, QObject* parent = nullptr);
    ~SystemVoiceRecorder() override;

    // Loads the media module and looks the source and the encoder up on a worker thread: the
    // first load reads the plugin registry, seconds on a cold machine, during which the window
    // would stand still and a hold would end before its clip began. Once per recorder.
    QCoro::Task<> warmUp() override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<> start() override;
    QCoro::Task<std::optional<Recording>> stop() override;
    QCoro::Task<> cancel() override;
    QCoro::Task<> discard(Recording recording) override;
    [[nodiscard]] bool isRecording() const override { return m_bridge != nullptr; }

    // The clip file for a recording started at `startMs`.
    [[nodiscard]] QString clipPathFor(qint64 startMs) const;
    // The AAC encoder this machine has ("avenc_aac" or "voaacenc"), "" when none.
    [[nodiscard]] static QString encoderElement();

private:
    // What warmUp finds: whether the source exists, the encoder ("" for none), or why the
    // media module could not be loaded.
    struct Readiness {
        bool source = false;
        QString encoder;
        QString error;
    };
    QFuture<Readiness> readiness();
    void dropPipeline();

    Clock& m_clock;
    std::optional<QFuture<Readiness>> m_readiness;
    QString m_folder;
    std::unique_ptr<audio::PipelineBridge> m_bridge;
    std::optional<QString> m_path;
    qint64 m_startMs = 0;
};

} // namespace vt
