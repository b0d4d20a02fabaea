#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace vt::av {

class Camera;

// Reads QR codes from a camera: the camera's pictures go to a video sink, and a few times a
// second the newest one is read on a worker thread. The media and QR modules are loaded on
// the first start.
class CameraCodeReader : public QObject {
    Q_OBJECT

public:
    // `source` as for Backend::createCamera; empty takes the system's camera.
    explicit CameraCodeReader(QString source, QObject* parent = nullptr);
    ~CameraCodeReader() override;

    // VANTORELL_CAMERA_SOURCE: a GStreamer source description for machines without a camera
    // and for tests; empty by default.
    [[nodiscard]] static QString sourceFromSettings();

    // A QVideoSink (passed as QObject, so the caller needs no Qt Multimedia).
    void setVideoSink(QObject* sink);
    void start();
    void stop();
    [[nodiscard]] bool running() const { return m_running; }

Q_SIGNALS:
    void started();
    // The camera could not run; `accessDenied` when the system refused it.
    void failed(const QString& error, bool accessDenied);
    // The texts of the codes in one picture, never empty.
    void codesRead(const QStringList& texts);

private:
    void sample();

    QString m_source;
    std::unique_ptr<Camera> m_camera;
    QPointer<QObject> m_sink;
    QTimer m_sampler;
    QFutureWatcher<QStringList> m_reading;
    bool m_running = false;
};

} // namespace vt::av
