#pragma once

#include "core/audio/media_backend.h"

#include <QMutex>
#include <QObject>
#include <QPointer>

#include <atomic>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;
typedef struct _GstAppSink GstAppSink;
typedef struct _GstSample GstSample;

namespace vt::av {

// A camera on GStreamer: source → RGBA → appsink. Pictures arrive on the streaming thread;
// the sink and the listener are served on the thread that made the camera.
class GstCamera final : public QObject, public Camera {
public:
    explicit GstCamera(QString source);
    ~GstCamera() override;

    void setListener(std::function<void(Change)> listener) override;
    void setVideoSink(QObject* sink) override;
    void start() override;
    void stop() override;
    [[nodiscard]] QImage lastPicture() const override;
    [[nodiscard]] QString errorText() const override { return m_error; }
    [[nodiscard]] bool accessDenied() const override { return m_denied; }

private:
    static int onBusMessage(void* bus, GstMessage* message, void* self);
    static int onSample(GstAppSink* sink, void* self);
    void fail(const QString& text, bool denied);
    void teardown();

    QString m_source;
    GstElement* m_pipeline = nullptr;
    std::function<void(Change)> m_listener;
    QPointer<QObject> m_sink;
    mutable QMutex m_pictureLock;
    QImage m_picture;
    QString m_error;
    bool m_denied = false;
    // Bumped by start and stop; read by the streaming threads.
    std::atomic<int> m_generation = 0;
};

} // namespace vt::av
