/*
 * Decodes each stream the SFU sends, counts and measures it, and hands pictures to the video sink
 * set for its mid. remotePad builds one decoding bin per webrtcbin pad and hangs probes on that
 * pad and on the decoder's output; the probes fill m_inbound, which stats turns into reports. A
 * picture its probe lets through reaches onPicture, waits in a mailbox and is delivered by a
 * closure on the owning thread. Streaming threads and the owner share m_inbound, m_shown and
 * m_audioSink under m_mutex, while m_videoSinks is used without the lock and so must stay on the
 * owning thread.
 */
#include "core/audio/backend/gst_sfu_connection.h"

#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>

// The receiving side of an SFU session: the SFU's streams decoded, counted and measured, and
// the pictures of the streams a video sink takes converted and handed to it.
namespace vt::av {

namespace {

// Allocated once per probe and deleted by the probe's destroy notify. self is a bare pointer, so
// the connection has to outlive the probes.
struct ProbeData {
    GstSfuConnection* self;
    QString mid;
    enum Kind {
        packets, // RTP packets in
        sound, // decoded sound: its level
        pictures, // decoded pictures: counted, and passed on only while a sink takes them
    } kind;
};

// Deleted by the appsink's destroy notify. The closure onPicture posts copies the shared pointer,
// so the mailbox outlives this struct if the appsink goes first.
struct PictureData {
    GstSfuConnection* self;
    QString mid;
    // The newest picture of this stream, waiting for the owner's thread.
    std::shared_ptr<rtc::FrameMailbox> frames = std::make_shared<rtc::FrameMailbox>();
};

} // namespace

// Runs on streaming threads. Returning DROP discards just this one buffer and leaves the probe in
// place for the next.
GstPadProbeReturn GstSfuConnection::onInboundBuffer(GstPad*, GstPadProbeInfo* info, gpointer user)
{
    auto* data = static_cast<ProbeData*>(user);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer) {
        return GST_PAD_PROBE_OK;
    }
    GstSfuConnection* c = data->self;
    switch (data->kind) {
    case ProbeData::packets: {
        quint32 ssrc = 0;
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // The fixed RTP header takes 12 bytes and holds the SSRC in bytes 8 to 11, high byte
            // first: 00 00 30 39 gives 12345. A shorter buffer leaves ssrc at 0.
            if (map.size >= 12) {
                ssrc = (quint32(map.data[8]) << 24) | (quint32(map.data[9]) << 16)
                    | (quint32(map.data[10]) << 8) | quint32(map.data[11]);
            }
            gst_buffer_unmap(buffer, &map);
        }
        std::lock_guard lock(c->m_mutex);
        Inbound& in = c->m_inbound[data->mid];
        ++in.packets;
        // Zero means this packet gave no SSRC, so the last one read stays.
        in.ssrc = ssrc ? ssrc : in.ssrc;
        return GST_PAD_PROBE_OK;
    }
    case ProbeData::pictures: {
        // Only the pictures someone looks at are converted: with many members most streams
        // are on no screen. All are decoded, so a view that comes later gets the next
        // picture without waiting for a key frame.
        std::lock_guard lock(c->m_mutex);
        Inbound& in = c->m_inbound[data->mid];
        ++in.frames;
        in.keyFrameAsks = 0; // it came
        // Dropping here, ahead of videoconvert, is what saves the conversion. With 30 pictures
        // decoded and a sink present for the last 10, frames reads 30 and converted 10.
        if (!c->m_shown.contains(data->mid)) {
            return GST_PAD_PROBE_DROP;
        }
        ++in.converted;
        return GST_PAD_PROBE_OK;
    }
    case ProbeData::sound:
        break;
    }
    {
        // An ended subscription falls silent at once, whatever is still on its way.
        std::lock_guard lock(c->m_mutex);
        // value() hands back a default entry for an unknown mid, whose ended is false, so the
        // sound passes.
        if (c->m_inbound.value(data->mid).ended) {
            return GST_PAD_PROBE_DROP;
        }
    }
    // The decoder's sound: interleaved S16, whatever the channels.
    double level = -1;
    GstMapInfo map;
    // If the buffer cannot be mapped, level stays -1, which stats leaves out of its report.
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto* samples = reinterpret_cast<const qint16*>(map.data);
        const gsize count = map.size / sizeof(qint16);
        double sum = 0;
        for (gsize i = 0; i < count; ++i) {
            // Scales to the range -1 up to just under 1, for a root mean square over all channels
            // together. Samples 16384 and -16384 become 0.5 and -0.5; their squares sum to 0.5,
            // the mean is 0.25 and the level 0.5.
            const double v = samples[i] / 32768.0;
            sum += v * v;
        }
        gst_buffer_unmap(buffer, &map);
        level = count ? std::sqrt(sum / double(count)) : 0.0;
    }
    // Locked again only for the write, so the loop over the samples holds up no other stream.
    std::lock_guard lock(c->m_mutex);
    c->m_inbound[data->mid].level = level;
    return GST_PAD_PROBE_OK;
}

GstFlowReturn GstSfuConnection::onPicture(GstAppSink* sink, gpointer user)
{
    const auto* data = static_cast<const PictureData*>(user);
    // Null at end of stream or once the sink is stopped. The sample is a reference of ours,
    // released below after the frame is made.
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) {
        return GST_FLOW_OK;
    }
    GstSfuConnection* c = data->self;
    bool shown = false;
    {
        // Asked again although the probe checked, because the sink may have been taken away while
        // the picture was being converted.
        std::lock_guard lock(c->m_mutex);
        shown = c->m_shown.contains(data->mid);
    }
    // Nobody looks at this picture: it is counted (by the probe) and let go.
    QVideoFrame frame;
    if (shown) {
        QSize size;
        frame = rtc::rgbaFrame(sample, &size);
    }
    gst_sample_unref(sample);
    // The closure takes whatever the mailbox holds when it runs, not necessarily the frame put
    // here.
    if (frame.isValid() && data->frames->put(std::move(frame))) {
        c->post([c, mid = data->mid, frames = data->frames] {
            const QVideoFrame newest = frames->take();
            // The sink is looked up at delivery, on the owning thread. One removed since then, or
            // an object that is no QVideoSink, casts to null and the picture is let go.
            if (auto* out = qobject_cast<QVideoSink*>(c->m_videoSinks.sink(mid))) {
                out->setVideoFrame(newest);
            }
        });
    }
    return GST_FLOW_OK;
}

// Order matters: callbacks and probes are in place before the pad is linked, and the bin starts
// last, so the first buffer is already counted. If no chain builds, the method returns before it
// makes an entry or announces a track.
void GstSfuConnection::remotePad(GstPad* pad)
{
    GstSfuConnection* c = this;
    GstWebRTCRTPTransceiver* t = nullptr;
    g_object_get(pad, "transceiver", &t, nullptr);
    const QString mid = c->midOf(t);
    if (t) {
        gst_object_unref(t);
    }
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A pad that has not negotiated yet has no current caps; what it could carry is asked instead.
    if (!caps) {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    QString kind;
    if (caps && gst_caps_get_size(caps) > 0) {
        kind
            = QString::fromUtf8(gst_structure_get_string(gst_caps_get_structure(caps, 0), "media"));
    }
    if (caps) {
        gst_caps_unref(caps);
    }
    // Whatever is not "audio" gets the video chain.
    const bool audio = kind == u"audio";
    GstElement* bin = receiveChain(audio, mid);
    if (!bin) {
        return;
    }
    {
        std::lock_guard lock(c->m_mutex);
        // Only kind and ended are set, so a mid that comes back goes on with its earlier counts.
        Inbound& in = c->m_inbound[mid];
        in.kind = audio ? QStringLiteral("audio") : QStringLiteral("video");
        in.ended = false;
    }
    gst_bin_add(GST_BIN(c->m_pipeline), bin);
    if (!audio) {
        GstElement* out = gst_bin_get_by_name(GST_BIN(bin), "out");
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = &GstSfuConnection::onPicture;
        gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, new PictureData { c, mid },
            [](gpointer p) { delete static_cast<PictureData*>(p); });
        gst_object_unref(out);
    }
    // Sound is measured (and held back once its subscription ended) and pictures are counted
    // (and held back while nobody looks) where they leave the decoder.
    GstElement* measured = gst_bin_get_by_name(GST_BIN(bin), "decode");
    GstPad* measuredPad = gst_element_get_static_pad(measured, "src");
    gst_pad_add_probe(measuredPad, GST_PAD_PROBE_TYPE_BUFFER, &GstSfuConnection::onInboundBuffer,
        new ProbeData { c, mid, audio ? ProbeData::sound : ProbeData::pictures },
        [](gpointer p) { delete static_cast<ProbeData*>(p); });
    gst_object_unref(measuredPad);
    gst_object_unref(measured);
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &GstSfuConnection::onInboundBuffer,
        new ProbeData { c, mid, ProbeData::packets },
        [](gpointer p) { delete static_cast<ProbeData*>(p); });
    GstPad* sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    gst_element_sync_state_with_parent(bin);

    GstWebRTCSessionDescription* remote = description(false);
    const QString stream = rtc::streamOfMid(remote ? remote->sdp : nullptr, mid);
    if (remote) {
        gst_webrtc_session_description_free(remote);
    }
    // The key-frame request and the listener belong to the owning thread. The closure carries its
    // own copies of mid and track.
    post([this, audio, mid, track = trackOf(kind, mid, stream)] {
        // A sender that joined a running stream sends its next key frame only when asked: the
        // picture starts now, not seconds later.
        if (!audio) {
            requestKeyFrame(mid);
        }
        if (m_listener.track) {
            m_listener.track(track);
        }
    });
}

GstElement* GstSfuConnection::receiveChain(bool audio, const QString& mid)
{
    GError* error = nullptr;
    if (!audio) {
        // The appsink keeps at most two pictures and discards the oldest, so a slow reader does
        // not block the decoder. TRUE ghosts the unlinked sink pad, which remotePad then finds as
        // "sink".
        GstElement* bin = gst_parse_bin_from_description(
            "rtpvp8depay wait-for-keyframe=true ! vp8dec name=decode ! videoconvert ! appsink "
            "name=out sync=false "
            "async=false max-buffers=2 drop=true caps=\"video/x-raw,format=RGBA\"",
            TRUE, &error);
        g_clear_error(&error);
        return bin;
    }
    // FALSE, because the end of this chain must be linked to the playing element; the sink pad is
    // ghosted by hand below.
    GstElement* bin = gst_parse_bin_from_description(
        "rtpopusdepay name=depay ! opusdec name=decode ! audioconvert ! audioresample name=tail",
        FALSE, &error);
    g_clear_error(&error);
    if (!bin) {
        return nullptr;
    }
    QString factory;
    {
        std::lock_guard lock(m_mutex);
        factory = m_audioSink;
    }
    // Every member's sound plays where one-to-one calls play theirs, one stream each.
    GstElement* play = factory.isEmpty()
        ? nullptr
        : rtc::make(factory.toUtf8().constData(), ("play-" + mid.toUtf8()).constData());
    // Without a usable sink the stream still runs into a fakesink, so its level is measured all
    // the same.
    if (!play) {
        play = rtc::make("fakesink", ("play-" + mid.toUtf8()).constData());
    }
    // Sinks differ in their properties and setting an unknown one raises a warning. With async
    // off, the sink does not make the pipeline's state change wait for a first buffer.
    for (const char* property : { "sync", "async" }) {
        if (play && g_object_class_find_property(G_OBJECT_GET_CLASS(play), property)) {
            g_object_set(play, property, FALSE, nullptr);
        }
    }
    GstElement* tail = gst_bin_get_by_name(GST_BIN(bin), "tail");
    GstElement* depay = gst_bin_get_by_name(GST_BIN(bin), "depay");
    GstPad* in = depay ? gst_element_get_static_pad(depay, "sink") : nullptr;
    bool built = play && tail && in;
    if (built) {
        gst_bin_add(GST_BIN(bin), play);
        // From here the bin owns play, so releasing the bin on failure releases it too.
        built = gst_element_link(tail, play)
            && gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
    } else if (play) {
        // play never entered the bin: sinking its floating reference and dropping it frees it.
        gst_object_unref(gst_object_ref_sink(play));
    }
    for (GstObject* o : { GST_OBJECT(tail), GST_OBJECT(depay), GST_OBJECT(in) }) {
        if (o) {
            gst_object_unref(o);
        }
    }
    if (!built) {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    return bin;
}

void GstSfuConnection::setAudioSink(const QString& factory)
{
    std::lock_guard lock(m_mutex);
    // Read when a chain is built, so streams already playing keep their sink. A name of blanks
    // trims to empty and selects the fakesink.
    m_audioSink = factory.trimmed();
}

// Kind "audio" on mid "3" gives the id "audio-3".
RtcTrack GstSfuConnection::trackOf(const QString& kind, const QString& mid, const QString& stream)
{
    return { QStringLiteral("%1-%2").arg(kind, mid), kind,
        stream.isEmpty() ? QStringList() : QStringList { stream }, mid };
}

void GstSfuConnection::setVideoSink(const QString& mid, QObject* sink)
{
    // m_shown mirrors the table for the streaming threads, which may not touch the table itself;
    // it is left alone when set returns false.
    if (!m_videoSinks.set(mid, sink)) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (sink) {
        m_shown.insert(mid);
    } else {
        m_shown.remove(mid);
    }
}

// The reports are copied out under the lock and handed over after it is released, so done never
// runs with m_mutex held here.
void GstSfuConnection::stats(StatsDone done)
{
    QList<RtcStatsReport> reports;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_inbound.cbegin(); it != m_inbound.cend(); ++it) {
            RtcStatsReport r;
            r.id = QStringLiteral("inbound-") + it.key();
            r.type = QStringLiteral("inbound-rtp");
            r.values.insert(QStringLiteral("kind"), it->kind);
            r.values.insert(QStringLiteral("mid"), it.key());
            r.values.insert(QStringLiteral("packetsReceived"), it->packets);
            if (it->kind == u"audio") {
                // Negative means not measured yet, or reset by stop; silence is 0 and is reported.
                if (it->level >= 0) {
                    r.values.insert(QStringLiteral("audioLevel"), it->level);
                }
            } else {
                r.values.insert(QStringLiteral("framesDecoded"), it->frames);
                r.values.insert(QStringLiteral("framesConverted"), it->converted);
            }
            reports << r;
        }
    }
    const auto op = owe([done](const QString&) { done({}); });
    rtc::Completions::finish(op, [done, reports] { done(reports); });
}

} // namespace vt::av
