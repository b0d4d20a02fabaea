/*
 * Turns the peer's RTP streams into pictures and sound. remotePad notes what a stream carries and
 * puts a decodebin behind it; the raw pads that come out go to decodedPad, which builds the tail
 * ending in an appsink or the sound output. The appsink callbacks pass the peer's pictures to
 * remoteSample and the preview's to localSample, both on streaming threads. These leave the frame
 * in a mailbox, and a closure posted to the owner's thread takes it out and gives it to the
 * QVideoSink. Atomics carry the counters, picture size and shown flags between the threads.
 */
#include "core/audio/backend/gst_peer_connection.h"

#include "core/audio/backend/gst_rtc_common.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <gst/rtp/gstrtpbuffer.h>

#include <cstring>

// The remote side of a peer connection: the peer's streams decoded to the picture and the
// sound output, and the pictures (the peer's and the own preview) handed to the video sinks.
namespace vt::av {

using namespace rtc;

namespace rtc {

GstFlowReturn onRemoteSample(GstAppSink* sink, gpointer data)
{
    auto* self = static_cast<GstPeerConnection*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    // A pull yields null once the appsink has stopped or reached the end of its stream; that is no
    // streaming error, so the flow stays OK.
    if (!sample) {
        return GST_FLOW_OK;
    }
    self->remoteSample(sample);
    // The pull handed over a reference, so remoteSample only borrows the sample and must not keep
    // it without taking its own.
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstFlowReturn onLocalSample(GstAppSink* sink, gpointer data)
{
    auto* self = static_cast<GstPeerConnection*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) {
        return GST_FLOW_OK;
    }
    self->localSample(sample);
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace rtc

void GstPeerConnection::setRemoteVideoSink(QObject* sink)
{
    m_remoteSink = sink;
    // Streaming threads read this flag, not the QPointer, which the posted closures use.
    m_remoteShown = sink != nullptr;
}

void GstPeerConnection::setLocalVideoSink(QObject* sink)
{
    m_localSink = sink;
    m_localShown = sink != nullptr;
}

void GstPeerConnection::remotePad(GstPad* pad)
{
    // Current caps exist only once the pad has a fixed format; before that the query tells what it
    // may carry. Either way the reference is ours to drop.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    QString kind;
    if (caps && gst_caps_get_size(caps) > 0) {
        const char* media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
        kind = QString::fromUtf8(media ? media : "");
    }
    // Zero stands for no SSRC, and such a stream gets no entry in the table.
    if (const quint32 ssrc = ssrcOf(caps); ssrc != 0 && !kind.isEmpty()) {
        std::lock_guard lock(m_mutex);
        m_ssrcKinds.insert(ssrc, kind);
    }
    if (caps) {
        gst_caps_unref(caps);
    }
    gchar* name = gst_pad_get_name(pad);
    const QString id = QString::fromUtf8(name);
    g_free(name);
    QStringList streams;
    // Not every webrtcbin pad has this property; without it the track is reported with an empty
    // stream list.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "msid")) {
        gchar* msid = nullptr;
        g_object_get(pad, "msid", &msid, nullptr);
        // "a=msid:- <track>" names no stream (RFC 8830).
        if (msid && *msid && std::strcmp(msid, "-") != 0) {
            streams << QString::fromUtf8(msid);
        }
        g_free(msid);
    }
    if (kind == u"video") {
        // The packets are counted here, ahead of the decoder, because the marker bit is gone once
        // they are depayloaded.
        gst_pad_add_probe(pad,
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            &GstPeerConnection::onRemoteVideoPacket, this, nullptr);
    }
    GstElement* decode = make("decodebin");
    // Connected before the element starts, so that no decoded pad can appear unheard.
    g_signal_connect(decode, "pad-added", G_CALLBACK(&GstPeerConnection::onDecodedPad), this);
    gst_bin_add(GST_BIN(m_pipeline), decode);
    gst_element_sync_state_with_parent(decode);
    GstPad* sink = gst_element_get_static_pad(decode, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    // The closure carries copies of the strings, as the pad may be gone when it runs.
    post([this, track = RtcTrack { id, kind, streams }] {
        if (m_listener.track) {
            m_listener.track(track);
        }
    });
}

GstPadProbeReturn GstPeerConnection::onRemoteVideoPacket(GstPad*, GstPadProbeInfo* info, void* data)
{
    // A picture's last RTP packet carries the marker bit.
    const auto ends = [](GstBuffer* buffer) {
        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
        if (!gst_rtp_buffer_map(buffer, GST_MAP_READ, &rtp)) {
            return false;
        }
        const bool marker = gst_rtp_buffer_get_marker(&rtp);
        gst_rtp_buffer_unmap(&rtp);
        return marker;
    };
    auto* self = static_cast<GstPeerConnection*>(data);
    // The probe sees single buffers and lists, and the macro merely casts the data pointer, so the
    // type bit must decide. A picture in three packets with markers 0, 0, 1 adds one, whether they
    // come singly or as a list.
    if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        buffer && (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)) {
        self->m_framesReceived += ends(buffer) ? 1 : 0;
    } else if (GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info)) {
        for (guint i = 0; i < gst_buffer_list_length(list); ++i) {
            self->m_framesReceived += ends(gst_buffer_list_get(list, i)) ? 1 : 0;
        }
    }
    return GST_PAD_PROBE_OK;
}

void GstPeerConnection::onDecodedPad(GstElement*, GstPad* pad, void* data)
{
    static_cast<GstPeerConnection*>(data)->decodedPad(pad);
}

void GstPeerConnection::decodedPad(GstPad* pad)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    const char* name = caps && gst_caps_get_size(caps) > 0
        ? gst_structure_get_name(gst_caps_get_structure(caps, 0))
        : "";
    const bool video = g_str_has_prefix(name, "video/");
    const bool audio = g_str_has_prefix(name, "audio/");
    if (caps) {
        gst_caps_unref(caps);
    }
    // Other output of decodebin stays unlinked.
    if (!video && !audio) {
        return;
    }
    GstElement* queue = make("queue");
    GstElement* convert = make(video ? "videoconvert" : "audioconvert");
    GstElement* sink = nullptr;
    GstElement* resample = nullptr;
    if (video) {
        sink = make("appsink");
        GstCaps* rgba = gst_caps_from_string("video/x-raw,format=RGBA");
        // Pictures are handed on as soon as they are decoded, not at their clock time. With two
        // already waiting, the oldest is dropped, so a slow reader does not stall the decoder.
        g_object_set(sink, "caps", rgba, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
        gst_caps_unref(rgba);
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = &onRemoteSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    } else {
        resample = make("audioresample");
        sink = make(m_devices.audioSink.toUtf8().constData());
        if (!sink) {
            sink = make("fakesink");
        }
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync")) {
            g_object_set(sink, "sync", FALSE, nullptr);
        }
    }
    if (!queue || !convert || !sink || (audio && !resample)) {
        return;
    }
    gst_bin_add_many(GST_BIN(m_pipeline), queue, convert, sink, nullptr);
    if (resample) {
        gst_bin_add(GST_BIN(m_pipeline), resample);
        gst_element_link_many(queue, convert, resample, sink, nullptr);
    } else {
        gst_element_link_many(queue, convert, sink, nullptr);
    }
    // Started from the sink upwards, so each element has a running one after it; the decoder's pad
    // is linked last, when the whole tail can take data.
    for (GstElement* e : { sink, resample, convert, queue }) {
        if (e) {
            gst_element_sync_state_with_parent(e);
        }
    }
    GstPad* in = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
}

void GstPeerConnection::remoteSample(GstSample* sample)
{
    // Counted before the check for a sink, so the statistics and the size go on while no picture
    // is shown.
    ++m_framesDecoded;
    GstCaps* caps = gst_sample_get_caps(sample);
    const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0;
    int height = 0;
    if (s && gst_structure_get_int(s, "width", &width)
        && gst_structure_get_int(s, "height", &height)) {
        m_frameWidth = width;
        m_frameHeight = height;
    }
    // Without a sink the costly copy into a video frame is spared.
    if (!m_remoteShown) {
        return;
    }
    QSize size;
    QVideoFrame frame = rgbaFrame(sample, &size);
    // Only a put that returns true posts a closure, and that closure takes whatever is newest when
    // it runs, which may be a later frame than this one. The sink is looked up there too, since it
    // can be destroyed in the meantime.
    if (frame.isValid() && m_remoteFrames->put(std::move(frame))) {
        post([this] {
            const QVideoFrame newest = m_remoteFrames->take();
            if (auto* sink = qobject_cast<QVideoSink*>(m_remoteSink.data())) {
                sink->setVideoFrame(newest);
            }
        });
    }
}

void GstPeerConnection::localSample(GstSample* sample)
{
    if (!m_localShown) {
        return;
    }
    QSize size;
    QVideoFrame frame = rgbaFrame(sample, &size);
    if (frame.isValid() && m_localFrames->put(std::move(frame))) {
        post([this] {
            const QVideoFrame newest = m_localFrames->take();
            if (auto* sink = qobject_cast<QVideoSink*>(m_localSink.data())) {
                sink->setVideoFrame(newest);
            }
        });
    }
}
} // namespace vt::av
