#include "core/audio/camera_code_reader.h"

#include "core/audio/audio_error.h"
#include "core/audio/media_module.h"

#include <QtConcurrent/QtConcurrentRun>

namespace vt::av {

namespace {

// Often enough to feel immediate, rare enough to leave the reader idle most of the time.
constexpr int kSampleMs = 250;

} // namespace

CameraCodeReader::CameraCodeReader(QString source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
    m_sampler.setInterval(kSampleMs);
    connect(&m_sampler, &QTimer::timeout, this, &CameraCodeReader::sample);
    connect(&m_reading, &QFutureWatcher<QStringList>::finished, this, [this] {
        const QStringList texts = m_reading.result();
        if (m_running && !texts.isEmpty()) {
            Q_EMIT codesRead(texts);
        }
    });
}

CameraCodeReader::~CameraCodeReader()
{
    // The camera joins its threads first; a read in flight only touches its own picture.
    m_camera.reset();
    m_reading.waitForFinished();
}

QString CameraCodeReader::sourceFromSettings()
{
    return qEnvironmentVariable("VANTORELL_CAMERA_SOURCE").trimmed();
}

void CameraCodeReader::setVideoSink(QObject* sink)
{
    m_sink = sink;
    if (m_camera) {
        m_camera->setVideoSink(sink);
    }
}

void CameraCodeReader::start()
{
    if (m_running) {
        return;
    }
    if (!m_camera) {
        try {
            m_camera = backend().createCamera(m_source);
        } catch (const AudioError& e) {
            const QString error = e.message();
            QMetaObject::invokeMethod(
                this, [this, error] { Q_EMIT failed(error, false); }, Qt::QueuedConnection);
            return;
        }
        m_camera->setListener([this](Camera::Change change) {
            if (change == Camera::Change::Started) {
                Q_EMIT started();
            } else {
                m_running = false;
                m_sampler.stop();
                Q_EMIT failed(m_camera->errorText(), m_camera->accessDenied());
            }
        });
        m_camera->setVideoSink(m_sink);
    }
    m_running = true;
    m_camera->start();
    m_sampler.start();
}

void CameraCodeReader::stop()
{
    m_running = false;
    m_sampler.stop();
    if (m_camera) {
        m_camera->stop();
    }
}

void CameraCodeReader::sample()
{
    if (!m_camera || m_reading.isRunning()) {
        return;
    }
    const QImage picture = m_camera->lastPicture();
    if (picture.isNull()) {
        return;
    }
    try {
        QrEncoder& reader = qrEncoder();
        m_reading.setFuture(QtConcurrent::run([&reader, picture] { return reader.read(picture); }));
    } catch (const AudioError& e) {
        stop();
        Q_EMIT failed(e.message(), false);
    }
}

} // namespace vt::av
