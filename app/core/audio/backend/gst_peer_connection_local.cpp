#include "core/audio/backend/gst_peer_connection.h"

#include "core/audio/backend/gst_rtc_common.h"

#include <mutex>

#include <X11/Xlib.h>
// Xlib's macros clash with Qt's names.
#undef Status
#undef None
#undef Bool
#undef True
#undef False

// The local side of a peer connection: the microphone and camera chains, their switches and
// release, and the video source swapped in for a screen share.
namespace vt::av {

using namespace rtc;

namespace {

// The test source shows colour bars under a running clock, so a picture that moves is
// plainly alive; without the clock element (GStreamer's pango plugin) the bars alone.
GstElement* makeTestPicture()
{
    GstElement* bars = make("videotestsrc");
    if (!bars) {
        return nullptr;
    }
    gst_util_set_object_arg(G_OBJECT(bars), "pattern", "smpte");
    g_object_set(bars, "is-live", TRUE, nullptr);
    GstElement* clock = make("timeoverlay");
    if (!clock) {
        return bars;
    }
    g_object_set(clock, "font-desc", "Sans Bold 32", "shaded-background", TRUE, nullptr);
    gst_util_set_object_arg(G_OBJECT(clock), "halignment", "center");
    gst_util_set_object_arg(G_OBJECT(clock), "valignment", "center");
    GstElement* bin = gst_bin_new(nullptr);
    gst_bin_add_many(GST_BIN(bin), bars, clock, nullptr);
    gst_element_link(bars, clock);
    GstPad* inner = gst_element_get_static_pad(clock, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", inner));
    gst_object_unref(inner);
    return bin;
}

// The camera the settings name; the test source is the test picture.
GstElement* makeCamera(const QString& factory)
{
    return factory == u"videotestsrc" ? makeTestPicture() : make(factory.toUtf8().constData());
}

} // namespace

GstElement* GstPeerConnection::makeLocal(const QString& kind, QString& error)
{
    const bool audio = kind == u"audio";
    const QString factory = audio ? m_devices.audioSource : m_devices.videoSource;
    GstElement* source = audio ? make(factory.toUtf8().constData()) : makeCamera(factory);
    if (!source) {
        error = QStringLiteral("%1 device not found (%2)").arg(kind, factory);
        return nullptr;
    }
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "is-live")) {
        g_object_set(source, "is-live", TRUE, nullptr);
    }
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* gate = nullptr;
    GstElement* last = nullptr;
    Local local;
    local.kind = kind;
    local.id = QStringLiteral("%1-%2").arg(kind).arg(++m_nextLocal);
    local.ssrc = newSsrc();
    if (audio) {
        if (factory == u"audiotestsrc") {
            g_object_set(source, "wave", 0 /* sine */, "freq", 440.0, "volume", 0.3, nullptr);
        }
        GstElement* convert = make("audioconvert");
        GstElement* resample = make("audioresample");
        gate = make("volume");
        GstElement* queue = make("queue");
        GstElement* encoder = make("opusenc");
        GstElement* pay = make("rtpopuspay");
        if (!convert || !resample || !gate || !queue || !encoder || !pay) {
            error = QStringLiteral("an Opus element is missing");
            gst_object_unref(bin);
            return nullptr;
        }
        g_object_set(pay, "pt", kOpusPayload, "ssrc", guint(local.ssrc), nullptr);
        local.pay = pay;
        local.payload = kOpusPayload;
        gst_bin_add_many(
            GST_BIN(bin), source, convert, resample, gate, queue, encoder, pay, nullptr);
        gst_element_link_many(source, convert, resample, gate, queue, encoder, pay, nullptr);
        last = pay;
    } else {
        local.source = source;
        GstElement* convert = make("videoconvert");
        local.convert = convert;
        GstElement* scale = make("videoscale");
        GstElement* rate = make("videorate");
        GstElement* shape = make("capsfilter");
        GstElement* tee = make("tee");
        GstElement* sendQueue = make("queue");
        gate = make("valve");
        GstElement* encoder = make("vp8enc");
        GstElement* pay = make("rtpvp8pay");
        GstElement* viewQueue = make("queue");
        GstElement* viewConvert = make("videoconvert");
        GstElement* view = make("appsink");
        if (!convert || !scale || !rate || !shape || !tee || !sendQueue || !gate || !encoder || !pay
            || !viewQueue || !viewConvert || !view) {
            error = QStringLiteral("a VP8 element is missing");
            gst_object_unref(bin);
            return nullptr;
        }
        local.shape = shape;
        GstCaps* caps = shapeCaps(RtcVideoSource {});
        g_object_set(shape, "caps", caps, nullptr);
        gst_caps_unref(caps);
        // A blocked sender must not hold back the preview.
        gst_util_set_object_arg(G_OBJECT(sendQueue), "leaky", "downstream");
        // Nor may the camera's allocation query, which waits in a queue until its thread is
        // free: that thread is held until the transport is up (while the call connects), and
        // the camera with the preview would wait for it. The sender proposes no buffers.
        if (GstPad* sendIn = gst_element_get_static_pad(sendQueue, "sink")) {
            gst_pad_add_probe(
                sendIn, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
                [](GstPad*, GstPadProbeInfo* info, gpointer) -> GstPadProbeReturn {
                    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
                    return GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION ? GST_PAD_PROBE_HANDLED
                                                                         : GST_PAD_PROBE_OK;
                },
                nullptr, nullptr);
            gst_object_unref(sendIn);
        }
        gst_util_set_object_arg(G_OBJECT(viewQueue), "leaky", "downstream");
        g_object_set(viewQueue, "max-size-buffers", 2, nullptr);
        gst_util_set_object_arg(G_OBJECT(encoder), "deadline", "1");
        g_object_set(encoder, "target-bitrate", kVideoBitrate, "keyframe-max-dist", 60, "cpu-used",
            8, nullptr);
        gst_util_set_object_arg(G_OBJECT(encoder), "error-resilient", "default");
        g_object_set(pay, "pt", kVp8Payload, "ssrc", guint(local.ssrc), nullptr);
        if (GstPad* encoded = gst_element_get_static_pad(encoder, "src")) {
            gst_pad_add_probe(
                encoded, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
                    ++static_cast<GstPeerConnection*>(data)->m_framesSent;
                    return GST_PAD_PROBE_OK;
                },
                this, nullptr);
            gst_object_unref(encoded);
        }
        local.pay = pay;
        local.payload = kVp8Payload;
        GstCaps* rgba = gst_caps_from_string("video/x-raw,format=RGBA");
        g_object_set(view, "caps", rgba, "sync", FALSE, "max-buffers", 2, "drop", TRUE, nullptr);
        gst_caps_unref(rgba);
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = &onLocalSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(view), &callbacks, this, nullptr);
        gst_bin_add_many(GST_BIN(bin), source, convert, scale, rate, shape, tee, sendQueue, gate,
            encoder, pay, viewQueue, viewConvert, view, nullptr);
        gst_element_link_many(source, convert, scale, rate, shape, tee, nullptr);
        gst_element_link_many(tee, sendQueue, gate, encoder, pay, nullptr);
        gst_element_link_many(tee, viewQueue, viewConvert, view, nullptr);
        last = pay;
    }
    GstPad* inner = gst_element_get_static_pad(last, "src");
    GstPad* ghost = gst_ghost_pad_new("src", inner);
    gst_object_unref(inner);
    gst_element_add_pad(bin, ghost);
    local.bin = bin;
    local.gate = gate;
    local.out = GST_PAD(gst_object_ref(ghost));
    // Until the track is put on the connection its buffers are dropped here; the first one
    // says the device works. Dropping, not blocking: a blocked streaming thread holds its
    // stream lock, and stopping the device during an open would wait for it for ever.
    local.probe = gst_pad_add_probe(
        ghost, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
        [](GstPad* pad, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
            auto* self = static_cast<GstPeerConnection*>(data);
            GstObject* parent = gst_pad_get_parent(pad);
            QString kind;
            {
                std::lock_guard lock(self->m_mutex);
                for (const Local& l : self->m_locals) {
                    if (GST_OBJECT(l.bin) == parent && !l.flowing) {
                        kind = l.kind;
                    }
                }
            }
            if (parent) {
                gst_object_unref(parent);
            }
            if (!kind.isEmpty()) {
                self->localFlowing(kind);
            }
            return GST_PAD_PROBE_DROP;
        },
        this, nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_locals.push_back(local);
    }
    gst_bin_add(GST_BIN(m_pipeline), bin);
    return bin;
}

void GstPeerConnection::acquireLocalMedia(bool video, Done done)
{
    auto op = owe([done](const QString& e) { done(e); });
    if (!m_buildError.isEmpty()) {
        Completions::finish(op, [done, e = m_buildError] { done(e); });
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_acquire = op;
        m_acquireError.clear();
    }
    QString error;
    QList<GstElement*> bins;
    for (const QString& kind : video
            ? QStringList { QStringLiteral("audio"), QStringLiteral("video") }
            : QStringList { QStringLiteral("audio") }) {
        GstElement* bin = makeLocal(kind, error);
        if (!bin) {
            break;
        }
        bins << bin;
    }
    if (!error.isEmpty()) {
        localFailed(error);
        return;
    }
    for (GstElement* bin : bins) {
        if (gst_element_sync_state_with_parent(bin) == FALSE) {
            localFailed(QStringLiteral("the device does not start"));
            return;
        }
    }
}

void GstPeerConnection::localFlowing(const QString& kind)
{
    Completions::OpPtr op;
    {
        std::lock_guard lock(m_mutex);
        bool all = !m_locals.empty();
        for (Local& l : m_locals) {
            if (l.kind == kind) {
                l.flowing = true;
            }
            all = all && l.flowing;
        }
        if (all && m_acquire) {
            op.swap(m_acquire);
        }
    }
    if (op) {
        auto fail = op->fail;
        Completions::finish(op, [fail] { fail(QString()); });
    }
}

void GstPeerConnection::localFailed(const QString& error)
{
    Completions::OpPtr op;
    {
        std::lock_guard lock(m_mutex);
        op.swap(m_acquire);
    }
    if (op) {
        auto fail = op->fail;
        Completions::finish(op, [fail, error] { fail(error); });
    }
}

QString GstPeerConnection::addLocalTracks()
{
    // Each track gets its transceiver now, so that an offer names it; its chain is linked
    // only with the first description (linkLocalTracks), so that the payload numbers can
    // still follow a remote offer: once a chain is linked, webrtcbin holds its first buffer
    // until the transport is up, with its format fixed.
    std::lock_guard lock(m_mutex);
    for (Local& local : m_locals) {
        if (local.transceiver) {
            continue;
        }
        GstPad* sink = gst_element_request_pad_simple(m_webrtc, "sink_%u");
        if (!sink) {
            return QStringLiteral("webrtcbin gives no sink pad");
        }
        GstWebRTCRTPTransceiver* t = nullptr;
        g_object_get(sink, "transceiver", &t, nullptr);
        if (!t) {
            gst_element_release_request_pad(m_webrtc, sink);
            gst_object_unref(sink);
            return QStringLiteral("the %1 track gets no transceiver").arg(local.kind);
        }
        local.sink = sink;
        local.transceiver = t;
        // Both audio sections carry the same payload type: a peer that routes by SSRC and
        // payload type can only tell the microphone from the spare by the SSRC the offer
        // names for it.
        GstCaps* caps = withSsrc(local.kind == u"audio" ? opusCaps() : vp8Caps(), local.ssrc);
        g_object_set(t, "codec-preferences", caps, nullptr);
        gst_caps_unref(caps);
        gst_util_set_object_arg(G_OBJECT(t), "direction", "sendrecv");
    }
    return {};
}

QString GstPeerConnection::linkLocalTracks()
{
    std::lock_guard lock(m_mutex);
    for (Local& local : m_locals) {
        if (!local.sink || gst_pad_is_linked(local.out)) {
            continue;
        }
        if (gst_pad_link(local.out, local.sink) != GST_PAD_LINK_OK) {
            return QStringLiteral("the %1 track does not link").arg(local.kind);
        }
        if (local.probe) {
            gst_pad_remove_probe(local.out, local.probe);
            local.probe = 0;
        }
        if (local.kind == u"video") {
            // The pictures dropped before included the key frame the peer needs first.
            gst_pad_send_event(local.out, forceKeyFrame());
        }
    }
    return {};
}

void GstPeerConnection::followOfferedPayloads()
{
    GstWebRTCSessionDescription* remote = description(false);
    if (!remote || !remote->sdp || remote->type != GST_WEBRTC_SDP_TYPE_OFFER) {
        if (remote) {
            gst_webrtc_session_description_free(remote);
        }
        return;
    }
    // The sections of each kind that take part (a rejected one does not), in offer order.
    QHash<QString, QList<const GstSDPMedia*>> sections;
    for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp); ++i) {
        const GstSDPMedia* media = gst_sdp_message_get_media(remote->sdp, i);
        if (sectionRejected(media)) {
            continue;
        }
        sections[QString::fromUtf8(gst_sdp_media_get_media(media))] << media;
    }
    const auto payloadIn = [](const GstSDPMedia* media, const QString& kind) {
        return kind == u"audio" ? offeredPayload(media, QStringLiteral("opus"), 48000, 2)
                                : offeredPayload(media, QStringLiteral("VP8"), 90000, 0);
    };
    // Our n-th track of a kind answers the offer's n-th section of that kind: where that
    // section lacks the codec, the first section that has it gives the number.
    const auto wanted = [&](const QString& kind, qsizetype ordinal) {
        const QList<const GstSDPMedia*>& list = sections.value(kind);
        if (ordinal < list.size()) {
            if (const int pt = payloadIn(list.at(ordinal), kind); pt >= 0) {
                return pt;
            }
        }
        for (const GstSDPMedia* media : list) {
            if (const int pt = payloadIn(media, kind); pt >= 0) {
                return pt;
            }
        }
        return -1;
    };
    const auto renumber = [](GstElement* pay, GstWebRTCRTPTransceiver* t, const QString& kind,
                              quint32 ssrc, int payload) {
        g_object_set(pay, "pt", guint(payload), nullptr);
        GstCaps* caps
            = withPayload(withSsrc(kind == u"audio" ? opusCaps() : vp8Caps(), ssrc), payload);
        g_object_set(t, "codec-preferences", caps, nullptr);
        gst_caps_unref(caps);
    };
    std::lock_guard lock(m_mutex);
    QHash<QString, qsizetype> ordinals;
    for (Local& local : m_locals) {
        if (!local.transceiver || !local.pay || gst_pad_is_linked(local.out)) {
            continue;
        }
        const int pt = wanted(local.kind, ordinals[local.kind]++);
        if (pt >= 0 && pt != local.payload) {
            renumber(local.pay, local.transceiver, local.kind, local.ssrc, pt);
            local.payload = pt;
        }
    }
    if (m_spare.transceiver && m_spare.pay) {
        // The spare answers the audio section it was adopted for, else the next one.
        guint mline = G_MAXUINT;
        g_object_get(m_spare.transceiver, "mlineindex", &mline, nullptr);
        int pt = -1;
        if (mline < gst_sdp_message_medias_len(remote->sdp)) {
            pt = payloadIn(gst_sdp_message_get_media(remote->sdp, mline), QStringLiteral("audio"));
        }
        if (pt < 0) {
            pt = wanted(QStringLiteral("audio"), ordinals[QStringLiteral("audio")]);
        }
        if (pt >= 0) {
            renumber(m_spare.pay, m_spare.transceiver, QStringLiteral("audio"), m_spare.ssrc, pt);
        }
    }
    gst_webrtc_session_description_free(remote);
}

QList<RtcLocalTrack> GstPeerConnection::localTracks() const
{
    std::lock_guard lock(m_mutex);
    QList<RtcLocalTrack> out;
    for (const Local& local : m_locals) {
        out << RtcLocalTrack { local.id, local.kind, local.enabled };
    }
    return out;
}

void GstPeerConnection::setTrackEnabled(const QString& kind, bool enabled)
{
    std::lock_guard lock(m_mutex);
    for (Local& local : m_locals) {
        if (local.kind != kind || !local.gate) {
            continue;
        }
        local.enabled = enabled;
        if (kind == u"audio") {
            g_object_set(local.gate, "mute", !enabled, nullptr);
        } else {
            g_object_set(local.gate, "drop", !enabled, nullptr);
        }
    }
}

void GstPeerConnection::releaseLocalMedia()
{
    // The computer's sound goes with the devices.
    setSpareAudioSource({});
    std::vector<Local> locals;
    {
        std::lock_guard lock(m_mutex);
        locals.swap(m_locals);
    }
    for (Local& local : locals) {
        if (local.probe) {
            gst_pad_remove_probe(local.out, local.probe);
        }
        GstPad* peer = gst_pad_get_peer(local.out);
        // A call ended while it connects: the sender's thread is held in webrtcbin. No flush
        // stop follows: the pad is released here and the connection right after, and a flush
        // stop would wait inside webrtcbin on a lock another sender's held thread keeps.
        removeWaking(m_pipeline, local.bin, peer ? local.out : nullptr, nullptr);
        if (peer) {
            gst_object_unref(peer);
        }
        if (local.sink) {
            gst_element_release_request_pad(m_webrtc, local.sink);
            gst_object_unref(local.sink);
        }
        gst_object_unref(local.out);
        if (local.transceiver) {
            gst_object_unref(local.transceiver);
        }
    }
}

namespace {

// Whether an X11 window exists: ximagesrc on a window that is gone ends the process through
// Xlib's default error handler, so the id is checked first with a handler of our own.
std::atomic<bool> s_xFailed { false };

int noteXError(Display*, XErrorEvent*)
{
    s_xFailed = true;
    return 0;
}

QString checkWindow(quint64 window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return QStringLiteral("no X display");
    }
    static std::mutex once;
    std::lock_guard lock(once);
    s_xFailed = false;
    XErrorHandler previous = XSetErrorHandler(&noteXError);
    XWindowAttributes attributes {};
    const int got = XGetWindowAttributes(display, Window(window), &attributes);
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    if (!got || s_xFailed) {
        return QStringLiteral("the window is gone");
    }
    if (attributes.map_state != IsViewable) {
        return QStringLiteral("the window is not shown");
    }
    return {};
}

} // namespace

GstCaps* GstPeerConnection::shapeCaps(const RtcVideoSource& source) const
{
    switch (source.kind) {
    case RtcVideoSource::Kind::camera:
        return gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, m_devices.width, "height",
            G_TYPE_INT, m_devices.height, "framerate", GST_TYPE_FRACTION, m_devices.framesPerSecond,
            1, nullptr);
    case RtcVideoSource::Kind::area:
        return gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, source.area.width(),
            "height", G_TYPE_INT, source.area.height(), "framerate", GST_TYPE_FRACTION,
            m_devices.framesPerSecond, 1, nullptr);
    case RtcVideoSource::Kind::window:
        // The window's own size, whatever it is.
        return gst_caps_new_simple(
            "video/x-raw", "framerate", GST_TYPE_FRACTION, m_devices.framesPerSecond, 1, nullptr);
    }
    return gst_caps_new_any();
}

GstElement* GstPeerConnection::makeVideoSource(const RtcVideoSource& source) const
{
    if (source.kind == RtcVideoSource::Kind::camera) {
        GstElement* camera = makeCamera(m_devices.videoSource);
        if (camera && g_object_class_find_property(G_OBJECT_GET_CLASS(camera), "is-live")) {
            g_object_set(camera, "is-live", TRUE, nullptr);
        }
        return camera;
    }
    // The same description as a group call's screen capture.
    GError* error = nullptr;
    GstElement* capture
        = gst_parse_launch(screenCaptureDescription(source).toUtf8().constData(), &error);
    if (error && capture) {
        gst_object_unref(gst_object_ref_sink(capture));
        capture = nullptr;
    }
    g_clear_error(&error);
    return capture;
}

QString GstPeerConnection::replaceVideoSource(const RtcVideoSource& wanted)
{
    Local* video = nullptr;
    for (Local& local : m_locals) {
        video = local.kind == u"video" && local.source ? &local : video;
    }
    if (!video) {
        return QStringLiteral("no video track");
    }
    if (wanted.kind == RtcVideoSource::Kind::area && wanted.area.isEmpty()) {
        return QStringLiteral("an empty screen area");
    }
    if (wanted.kind == RtcVideoSource::Kind::window) {
        if (const QString gone = checkWindow(wanted.window); !gone.isEmpty()) {
            return gone;
        }
    }
    GstElement* next = makeVideoSource(wanted);
    if (!next) {
        return QStringLiteral("no capture element (ximagesrc)");
    }
    GstElement* old = video->source;
    GstElement* bin = video->bin;
    // The old source stops first; it goes back when the new one does not start.
    stopHeld(old);
    gst_element_unlink(old, video->convert);
    gst_bin_add(GST_BIN(bin), next);
    GstCaps* caps = shapeCaps(wanted);
    GstCaps* before = nullptr;
    g_object_get(video->shape, "caps", &before, nullptr);
    g_object_set(video->shape, "caps", caps, nullptr);
    gst_caps_unref(caps);
    const bool linked = gst_element_link(next, video->convert);
    if (!linked || gst_element_sync_state_with_parent(next) == FALSE
        || gst_element_get_state(next, nullptr, nullptr, 0) == GST_STATE_CHANGE_FAILURE) {
        removeStopped(bin, next);
        g_object_set(video->shape, "caps", before, nullptr);
        if (before) {
            gst_caps_unref(before);
        }
        gst_element_link(old, video->convert);
        gst_element_set_locked_state(old, FALSE);
        gst_element_sync_state_with_parent(old);
        return QStringLiteral("the capture does not start");
    }
    if (before) {
        gst_caps_unref(before);
    }
    removeStopped(bin, old);
    video->source = next;
    // The peer's decoder starts the new picture from a key frame.
    if (video->out) {
        gst_pad_send_event(video->out, forceKeyFrame());
    }
    return {};
}

} // namespace vt::av
