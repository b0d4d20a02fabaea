/*
 * Captures pictures from a camera or a GStreamer source description, shows them in a QVideoSink
 * and keeps the newest for lastPicture(). start() links the source through conversion, scaling and
 * a caps filter to an appsink. onSample() and onBusMessage() run on whichever thread GStreamer
 * calls them from, so they queue listener and sink work to this object's thread; m_picture crosses
 * threads under m_pictureLock. stop() and the destructor share teardown(), and m_generation tells
 * a current failure report from an outdated one.
 */
#include "core/audio/backend/gst_camera.h"

#include "core/audio/backend/gst_frames.h"

#include <QVideoSink>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace vt::av {

namespace {

// Larger pictures only cost the reader time; codes stay readable well below this.
constexpr int kMaxWidth = 1280;

// The first camera the system lists, as its own source element; null when there is none.
GstElement* systemCamera()
{
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    GstElement* element = nullptr;
    if (gst_device_monitor_start(monitor)) {
        GList* devices = gst_device_monitor_get_devices(monitor);
        if (devices) {
            element = gst_device_create_element(GST_DEVICE(devices->data), nullptr);
        }
        // The list and a reference on each device belong to the caller. With no camera the list is
        // null, which g_list_free_full accepts.
        g_list_free_full(devices, gst_object_unref);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    return element;
}

} // namespace

GstCamera::GstCamera(QString source)
    : m_source(std::move(source))
{
}

// The pipeline's callbacks hold a bare pointer to this object, so it has to be shut down while the
// members still exist.
GstCamera::~GstCamera()
{
    teardown();
}

void GstCamera::setListener(std::function<void(Change)> listener)
{
    m_listener = std::move(listener);
}

void GstCamera::setVideoSink(QObject* sink)
{
    m_sink = sink;
}

void GstCamera::start()
{
    if (m_pipeline) {
        return;
    }
    // Raised before the first possible fail(), so reports from an earlier run no longer match
    // while those from this one do.
    ++m_generation;
    m_error.clear();
    m_denied = false;
    GstElement* source = nullptr;
    if (m_source.trimmed().isEmpty()) {
        source = systemCamera();
        if (!source) {
            fail(QStringLiteral("no camera found"), false);
            return;
        }
    } else {
        GError* error = nullptr;
        // TRUE gives the bin ghost pads for its unlinked pads, so a whole description links below
        // like a single element.
        source = gst_parse_bin_from_description(m_source.toUtf8().constData(), TRUE, &error);
        if (!source) {
            fail(QString::fromUtf8(error ? error->message : "bad camera source"), false);
            g_clear_error(&error);
            return;
        }
    }
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* shape = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!convert || !scale || !shape || !sink) {
        for (GstElement* e : { source, convert, scale, shape, sink }) {
            if (e) {
                // New elements carry a floating reference. Sinking it first turns it into an owned
                // one, which the unref then releases.
                gst_object_unref(gst_object_ref_sink(e));
            }
        }
        fail(QStringLiteral("a video element is missing"), false);
        return;
    }
    // The width is a range, so videoscale shrinks only what exceeds it: a 1920 wide picture has to
    // come down to 1280 or less, a 640 wide one already fits.
    GstCaps* caps = gst_caps_from_string(
        QStringLiteral("video/x-raw,format=RGBA,width=[1,%1]").arg(kMaxWidth).toUtf8().constData());
    g_object_set(shape, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // One buffer with dropping keeps just the newest picture, so a slow reader loses old frames
    // instead of holding up the camera.
    g_object_set(sink, "max-buffers", 1, "drop", TRUE, "sync", TRUE, nullptr);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample
        = reinterpret_cast<GstFlowReturn (*)(GstAppSink*, gpointer)>(&GstCamera::onSample);
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    m_pipeline = gst_pipeline_new("camera");
    // This owned reference is the one teardown() gives back. The elements added next belong to the
    // pipeline and go with it.
    gst_object_ref_sink(m_pipeline);
    gst_bin_add_many(GST_BIN(m_pipeline), source, convert, scale, shape, sink, nullptr);
    gst_element_link_many(source, convert, scale, shape, sink, nullptr);
    // The handler is in place before the pipeline is set to PLAYING, so an error during the start
    // is caught as well.
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(
        bus, reinterpret_cast<GstBusSyncHandler>(&GstCamera::onBusMessage), this, nullptr);
    gst_object_unref(bus);
    // A failed state change is followed by the error message that says why.
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

void GstCamera::stop()
{
    teardown();
}

void GstCamera::teardown()
{
    // Raised even without a pipeline, because start() can fail before building one. If start()
    // made it 5 and queued a report, stop() makes it 6 and that report is dropped.
    ++m_generation;
    if (!m_pipeline) {
        return;
    }
    // NULL joins the streaming threads: no picture or message arrives after it.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
}

// Returns a copy that shares its pixels, so the lock is held only briefly. stop() does not clear
// the picture; the last one remains available.
QImage GstCamera::lastPicture() const
{
    const QMutexLocker lock(&m_pictureLock);
    return m_picture;
}

void GstCamera::fail(const QString& text, bool denied)
{
    // Reported after start() returns, as a failing pipeline's error would be; a report from
    // a pipeline already stopped or replaced is dropped.
    const int generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, text, denied, generation] {
            if (generation != m_generation) {
                return;
            }
            // This raises m_generation too, so further errors queued by the same run are dropped
            // and the listener hears of one failure. The error fields are set before it is called.
            teardown();
            m_error = text;
            m_denied = denied;
            if (m_listener) {
                m_listener(Change::Failed);
            }
        },
        Qt::QueuedConnection);
}

int GstCamera::onBusMessage(void*, GstMessage* message, void* data)
{
    auto* self = static_cast<GstCamera*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const bool denied = error && error->domain == GST_RESOURCE_ERROR
            && error->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED;
        self->fail(QString::fromUtf8(error ? error->message : "camera error"), denied);
        g_clear_error(&error);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STATE_CHANGED
        && GST_MESSAGE_SRC(message) == GST_OBJECT(self->m_pipeline)) {
        // Elements inside the pipeline post their own state changes; only the pipeline's own one,
        // checked above, means that the whole chain has reached PLAYING.
        GstState state = GST_STATE_NULL;
        gst_message_parse_state_changed(message, nullptr, &state, nullptr);
        if (state == GST_STATE_PLAYING) {
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self->m_listener) {
                        self->m_listener(Change::Started);
                    }
                },
                Qt::QueuedConnection);
        }
    }
    // A sync handler that answers GST_BUS_DROP has to release the message itself; nothing is left
    // on the bus for a main loop to read.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

int GstCamera::onSample(GstAppSink* appsink, void* data)
{
    auto* self = static_cast<GstCamera*>(data);
    GstSample* sample = gst_app_sink_pull_sample(appsink);
    if (!sample) {
        // No sample comes back once the stream has ended or the sink has stopped, which is no
        // error here.
        return GST_FLOW_OK;
    }
    const QImage picture = pictureOf(sample);
    if (!picture.isNull()) {
        {
            const QMutexLocker lock(&self->m_pictureLock);
            self->m_picture = picture;
        }
        QMetaObject::invokeMethod(
            self,
            [self, picture] {
                // Looked up on the object's thread at delivery time. A missing sink, or an object
                // of another type, casts to null and skips the frame, though lastPicture() still
                // has it.
                if (auto* sink = qobject_cast<QVideoSink*>(self->m_sink.data())) {
                    sink->setVideoFrame(frameOf(picture));
                }
            },
            Qt::QueuedConnection);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace vt::av
