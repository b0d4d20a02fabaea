#pragma once

#include "core/audio/media_backend.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace vt::audio {

// Owns one pipeline of the media module and brings its events to the thread of this object:
// they are read on GStreamer's threads and delivered queued.
class PipelineBridge : public QObject {
    Q_OBJECT
public:
    explicit PipelineBridge(std::unique_ptr<av::Pipeline> pipeline, QObject* parent = nullptr);
    // Stops the pipeline (to NULL) before it goes.
    ~PipelineBridge() override;

    // Sets the pipeline playing; completes once it plays, or answers the error.
    QCoro::Task<QString> play();
    // Sends end-of-stream and completes once it has passed the sink (or answers the error).
    QCoro::Task<QString> finish();
    // Stops the pipeline at once, without end-of-stream.
    void halt();
    // Ends any wait with this error (time limits).
    void fail(const QString& error);

Q_SIGNALS:
    // Peak input level of the loudest channel, in dBFS.
    void level(double peakDb);
    void settled();

private:
    void handle(av::Pipeline::Event event, const QString& text, double value);

    std::unique_ptr<av::Pipeline> m_pipeline;
    bool m_playing = false;
    bool m_ended = false;
    QString m_error;
};

} // namespace vt::audio
