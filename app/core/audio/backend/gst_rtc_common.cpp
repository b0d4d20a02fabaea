/*
 * Builds codec caps, events and SSRCs for a WebRTC pipeline, inspects transceivers, takes elements
 * out of a running pipeline, and carries pictures and answers between threads. A decoded sample
 * becomes a Qt frame in rgbaFrame, and a FrameMailbox keeps just the latest frame for the
 * receiving thread. An answer starts with open; whichever of finish, fail, handOver or closeAll
 * first flips its flag settles it, and the others then do nothing. Removal rests on one order:
 * lock the state, stop, unparent, stop again.
 */
#include "core/audio/backend/gst_rtc_common.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstring>
#include <utility>

namespace vt::av::rtc {

GstCaps* opusCaps()
{
    // WebRTC peers take Opus only as "opus/48000/2" (RFC 7587): without the channel count the
    // section reads "OPUS/48000" and a strict peer rejects it.
    return gst_caps_from_string("application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,"
                                "encoding-params=(string)2,payload=111");
}

GstCaps* vp8Caps()
{
    // The payload number repeats kVp8Payload (96) as text, as opusCaps does with kOpusPayload
    // (111), so string and constant have to change together.
    return gst_caps_from_string(
        "application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=96");
}

QString errorText(const GError* error, const char* fallback)
{
    return QString::fromUtf8(error && error->message ? error->message : fallback);
}

QString kindOf(GstWebRTCRTPTransceiver* t)
{
    GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
    g_object_get(t, "kind", &kind, nullptr);
    if (kind == GST_WEBRTC_KIND_AUDIO) {
        return QStringLiteral("audio");
    }
    if (kind == GST_WEBRTC_KIND_VIDEO) {
        return QStringLiteral("video");
    }
    return QString();
}

GstEvent* forceKeyFrame()
{
    return gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM,
        gst_structure_new("GstForceKeyUnit", "running-time", GST_TYPE_CLOCK_TIME,
            GST_CLOCK_TIME_NONE, "all-headers", G_TYPE_BOOLEAN, TRUE, "count", G_TYPE_UINT, 0,
            nullptr));
}

quint32 newSsrc()
{
    quint32 ssrc = 0;
    // Zero is drawn again because ssrcOf returns 0 for caps without an SSRC.
    while (ssrc == 0) {
        ssrc = QRandomGenerator::global()->generate();
    }
    return ssrc;
}

GstCaps* withSsrc(GstCaps* caps, quint32 ssrc)
{
    // This consumes the caller's reference and may return a copy when the caps are shared, so only
    // the returned pointer may be used afterwards.
    caps = gst_caps_make_writable(caps);
    gst_caps_set_simple(caps, "ssrc", G_TYPE_UINT, guint(ssrc), nullptr);
    return caps;
}

GstCaps* withPayload(GstCaps* caps, int payload)
{
    caps = gst_caps_make_writable(caps);
    gst_caps_set_simple(caps, "payload", G_TYPE_INT, payload, nullptr);
    return caps;
}

quint32 ssrcOf(GstCaps* caps)
{
    guint ssrc = 0;
    if (caps && gst_caps_get_size(caps) > 0) {
        gst_structure_get_uint(gst_caps_get_structure(caps, 0), "ssrc", &ssrc);
    }
    return ssrc;
}

QList<GstWebRTCRTPTransceiver*> transceiversOf(GstElement* webrtc)
{
    GArray* array = nullptr;
    g_signal_emit_by_name(webrtc, "get-transceivers", &array);
    QList<GstWebRTCRTPTransceiver*> out;
    if (!array) {
        return out;
    }
    for (guint i = 0; i < array->len; ++i) {
        auto* t = g_array_index(array, GstWebRTCRTPTransceiver*, i);
        // Each transceiver gets its own reference before the array is released, since the array's
        // references may go with it.
        out << GST_WEBRTC_RTP_TRANSCEIVER(gst_object_ref(t));
    }
    g_array_unref(array);
    return out;
}

void unrefAll(const QList<GstWebRTCRTPTransceiver*>& list)
{
    for (auto* t : list) {
        gst_object_unref(t);
    }
}

GstElement* make(const char* factory, const char* name)
{
    return gst_element_factory_make(factory, name);
}

void countAlive(GstElement* element, std::atomic<int>* live)
{
    // The weak reference's callback runs on whichever thread drops the last reference, hence the
    // atomic; `live` has to outlast the element.
    ++*live;
    g_object_weak_ref(
        G_OBJECT(element), [](gpointer data, GObject*) { --*static_cast<std::atomic<int>*>(data); },
        live);
}

void stopHeld(GstElement* element)
{
    gst_element_set_locked_state(element, TRUE);
    gst_element_set_state(element, GST_STATE_NULL);
}

void removeStopped(GstElement* parent, GstElement* element)
{
    // gst_bin_remove drops the bin's reference, possibly the last one, so this one keeps the
    // element valid for the second stop.
    gst_object_ref(element);
    stopHeld(element);
    gst_bin_remove(GST_BIN(parent), element);
    // Out of the pipeline nothing reaches it: this catches a start that raced the lock.
    gst_element_set_state(element, GST_STATE_NULL);
    gst_object_unref(element);
}

void removeWaking(GstElement* parent, GstElement* element, GstPad* out, GstPad* resume)
{
    if (out) {
        gst_pad_push_event(out, gst_event_new_flush_start());
    }
    removeStopped(parent, element);
    if (resume) {
        // The flush ends only once the element is gone, so nothing more from it can follow; FALSE
        // leaves the running time as it was.
        gst_pad_send_event(resume, gst_event_new_flush_stop(FALSE));
    }
}

bool FrameMailbox::put(QVideoFrame frame)
{
    std::lock_guard lock(m_mutex);
    m_frame = std::move(frame);
    // Two puts before a take return true, then false: the second only replaces the frame, and the
    // event already posted delivers it. After take() the next put returns true again.
    return !std::exchange(m_pending, true);
}

QVideoFrame FrameMailbox::take()
{
    std::lock_guard lock(m_mutex);
    m_pending = false;
    return std::exchange(m_frame, QVideoFrame());
}

QVideoFrame rgbaFrame(GstSample* sample, QSize* size)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0;
    int height = 0;
    if (!s || !buffer || !gst_structure_get_int(s, "width", &width)
        || !gst_structure_get_int(s, "height", &height) || width <= 0 || height <= 0) {
        return {};
    }
    *size = QSize(width, height);
    GstMapInfo map;
    // `size` is already written here, so a failed mapping returns an invalid frame with a size
    // set; callers must go by the frame.
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return {};
    }
    QVideoFrame frame(QVideoFrameFormat(*size, QVideoFrameFormat::Format_RGBA8888));
    if (frame.map(QVideoFrame::WriteOnly)) {
        const int srcStride = GST_ROUND_UP_4(width * 4);
        const int rowBytes = width * 4;
        for (int y = 0; y < height; ++y) {
            // A row is copied only if it lies wholly inside the buffer: at 4x2, row 1 needs 1 * 16
            // + 16 = 32 bytes.
            if (gsize(y) * srcStride + rowBytes > map.size) {
                break;
            }
            // Rows are copied one by one because the Qt frame may pad its lines differently from
            // the sample.
            std::memcpy(
                frame.bits(0) + y * frame.bytesPerLine(0), map.data + y * srcStride, rowBytes);
        }
        frame.unmap();
    }
    gst_buffer_unmap(buffer, &map);
    return frame;
}

QString directionName(GstWebRTCRTPTransceiverDirection direction)
{
    switch (direction) {
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV:
        return QStringLiteral("sendrecv");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY:
        return QStringLiteral("sendonly");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY:
        return QStringLiteral("recvonly");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE:
        return QStringLiteral("inactive");
    default:
        return QString();
    }
}

Completions::OpPtr Completions::open(std::function<void(const QString& error)> fail)
{
    auto op = std::make_shared<Op>();
    op->fail = std::move(fail);
    std::lock_guard lock(m_mutex);
    // Settling an op only sets its flag, so answered ones are dropped from the list here, whenever
    // a new one opens.
    std::erase_if(m_ops, [](const OpPtr& o) { return o->done.load(); });
    m_ops.push_back(op);
    return op;
}

void Completions::finish(const OpPtr& op, std::function<void()> result)
{
    // The exchange lets exactly one of several racing threads go on to post.
    if (op->done.exchange(true)) {
        return;
    }
    // Queued even when called on the application's thread, so a result never runs inside the call
    // that settles it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), std::move(result), Qt::QueuedConnection);
}

void Completions::fail(const OpPtr& op, const QString& error)
{
    // The callback is copied into the posted closure, which therefore needs neither the op nor its
    // owner when it runs.
    finish(op, [fail = op->fail, error] { fail(error); });
}

bool Completions::handOver(const OpPtr& op)
{
    return !op->done.exchange(true);
}

void Completions::closeAll()
{
    std::vector<OpPtr> ops;
    {
        // The list is emptied under the lock but answered outside it; ops answered meanwhile are
        // skipped by their flag, and a second call finds none of these.
        std::lock_guard lock(m_mutex);
        ops.swap(m_ops);
    }
    for (const OpPtr& op : ops) {
        fail(op, QStringLiteral("closed"));
    }
}

} // namespace vt::av::rtc
