#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace vt::audio {

// Owns one GStreamer pipeline and brings its bus messages to the thread of this object:
// they are read on GStreamer's threads and delivered queued.
class PipelineBridge : public QObject {
    Q_OBJECT
public:
    // Takes the (floating or owned) pipeline reference.
    explicit PipelineBridge(GstElement* pipeline, QObject* parent = nullptr);
    // Stops the pipeline (to NULL) before it goes.
    ~PipelineBridge() override;

    [[nodiscard]] GstElement* pipeline() const { return m_pipeline; }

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
    static int onBusMessage(void* bus, GstMessage* message, void* self);
    void handle(int type, const QString& text, double value);

    GstElement* m_pipeline;
    bool m_playing = false;
    bool m_ended = false;
    QString m_error;
};

} // namespace vt::audio
