#include "core/audio/backend/gst_peer_connection.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <cstring>

#include <X11/Xlib.h>
// Xlib's macros clash with Qt's names.
#undef Status
#undef None
#undef Bool
#undef True
#undef False

namespace vt::av {

std::atomic<int> GstPeerConnection::s_live { 0 };

namespace {

constexpr int kOpusPayload = 111;
constexpr int kVp8Payload = 96;
constexpr int kVideoBitrate = 800'000;

GstCaps* opusCaps()
{
    return gst_caps_from_string(
        "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload=111");
}

GstCaps* vp8Caps()
{
    return gst_caps_from_string(
        "application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=96");
}

QString errorText(const GError* error, const char* fallback)
{
    return QString::fromUtf8(error && error->message ? error->message : fallback);
}

// "stun:host:port" as webrtcbin wants it: "stun://host:port".
QString stunUri(const QString& url)
{
    const int colon = url.indexOf(u':');
    return url.left(colon) + QStringLiteral("://") + url.mid(colon + 1);
}

// "turn:host:port?transport=udp" with an account: "turn://user:pass@host:port?...".
QString turnUri(const QString& url, const QString& user, const QString& credential)
{
    const int colon = url.indexOf(u':');
    const QString scheme = url.left(colon);
    const QString rest = url.mid(colon + 1);
    const QByteArray u = QUrl::toPercentEncoding(user);
    const QByteArray c = QUrl::toPercentEncoding(credential);
    return scheme + QStringLiteral("://") + QString::fromLatin1(u) + u':' + QString::fromLatin1(c)
        + u'@' + rest;
}

// "bytes-received" → "bytesReceived".
QString camelCase(const char* name)
{
    QString out;
    bool upper = false;
    for (const char* p = name; *p; ++p) {
        if (*p == '-' || *p == '_') {
            upper = true;
            continue;
        }
        out += upper ? QChar(*p).toUpper() : QChar(*p);
        upper = false;
    }
    return out;
}

QString statsTypeName(GstWebRTCStatsType type)
{
    switch (type) {
    case GST_WEBRTC_STATS_CODEC:
        return QStringLiteral("codec");
    case GST_WEBRTC_STATS_INBOUND_RTP:
        return QStringLiteral("inbound-rtp");
    case GST_WEBRTC_STATS_OUTBOUND_RTP:
        return QStringLiteral("outbound-rtp");
    case GST_WEBRTC_STATS_REMOTE_INBOUND_RTP:
        return QStringLiteral("remote-inbound-rtp");
    case GST_WEBRTC_STATS_REMOTE_OUTBOUND_RTP:
        return QStringLiteral("remote-outbound-rtp");
    case GST_WEBRTC_STATS_CSRC:
        return QStringLiteral("csrc");
    case GST_WEBRTC_STATS_PEER_CONNECTION:
        return QStringLiteral("peer-connection");
    case GST_WEBRTC_STATS_DATA_CHANNEL:
        return QStringLiteral("data-channel");
    case GST_WEBRTC_STATS_STREAM:
        return QStringLiteral("stream");
    case GST_WEBRTC_STATS_TRANSPORT:
        return QStringLiteral("transport");
    case GST_WEBRTC_STATS_CANDIDATE_PAIR:
        return QStringLiteral("candidate-pair");
    case GST_WEBRTC_STATS_LOCAL_CANDIDATE:
        return QStringLiteral("local-candidate");
    case GST_WEBRTC_STATS_REMOTE_CANDIDATE:
        return QStringLiteral("remote-candidate");
    case GST_WEBRTC_STATS_CERTIFICATE:
        return QStringLiteral("certificate");
    }
    return QStringLiteral("unknown");
}

QVariant plainValue(const GValue* v)
{
    const GType type = G_VALUE_TYPE(v);
    switch (G_TYPE_FUNDAMENTAL(type)) {
    case G_TYPE_BOOLEAN:
        return bool(g_value_get_boolean(v));
    case G_TYPE_INT:
        return g_value_get_int(v);
    case G_TYPE_UINT:
        return qint64(g_value_get_uint(v));
    case G_TYPE_INT64:
        return qint64(g_value_get_int64(v));
    case G_TYPE_UINT64:
        return qint64(g_value_get_uint64(v));
    case G_TYPE_DOUBLE:
        return g_value_get_double(v);
    case G_TYPE_FLOAT:
        return double(g_value_get_float(v));
    case G_TYPE_STRING:
        return QString::fromUtf8(g_value_get_string(v));
    case G_TYPE_ENUM: {
        GEnumClass* klass = G_ENUM_CLASS(g_type_class_ref(type));
        const GEnumValue* e = g_enum_get_value(klass, g_value_get_enum(v));
        QString nick = e ? QString::fromUtf8(e->value_nick) : QString();
        g_type_class_unref(klass);
        return nick;
    }
    default:
        return {};
    }
}

// One report of webrtcbin's statistics, with the W3C names.
RtcStatsReport readReport(const GstStructure* s)
{
    RtcStatsReport report;
    GstWebRTCStatsType type {};
    gst_structure_get(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr);
    report.type = statsTypeName(type);
    if (const char* id = gst_structure_get_string(s, "id")) {
        report.id = QString::fromUtf8(id);
    }
    const int n = gst_structure_n_fields(s);
    for (int i = 0; i < n; ++i) {
        const char* name = gst_structure_nth_field_name(s, i);
        if (std::strcmp(name, "type") == 0 || std::strcmp(name, "id") == 0) {
            continue;
        }
        const QVariant value = plainValue(gst_structure_get_value(s, name));
        if (value.isValid()) {
            report.values.insert(camelCase(name), value);
        }
    }
    return report;
}

QString directionName(GstWebRTCRTPTransceiverDirection d)
{
    switch (d) {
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

// The kind of a transceiver; one made for a section of the remote offer has none of its own
// yet, so its section's media says it.
QString kindOfSection(GstElement* webrtc, GstWebRTCRTPTransceiver* t)
{
    const QString own = kindOf(t);
    if (!own.isEmpty()) {
        return own;
    }
    guint index = G_MAXUINT;
    g_object_get(t, "mlineindex", &index, nullptr);
    GstWebRTCSessionDescription* remote = nullptr;
    g_object_get(webrtc, "remote-description", &remote, nullptr);
    QString kind;
    if (remote && remote->sdp && index < gst_sdp_message_medias_len(remote->sdp)) {
        const char* media = gst_sdp_media_get_media(gst_sdp_message_get_media(remote->sdp, index));
        kind = QString::fromUtf8(media ? media : "");
    }
    if (remote) {
        gst_webrtc_session_description_free(remote);
    }
    return kind;
}

// Asks an encoder upstream for a key frame (what gst_video's force-key-unit event carries).
GstEvent* forceKeyFrame()
{
    return gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM,
        gst_structure_new("GstForceKeyUnit", "running-time", GST_TYPE_CLOCK_TIME,
            GST_CLOCK_TIME_NONE, "all-headers", G_TYPE_BOOLEAN, TRUE, "count", G_TYPE_UINT, 0,
            nullptr));
}

// The SSRC that RTP caps name, or 0.
quint32 ssrcOf(GstCaps* caps)
{
    guint ssrc = 0;
    if (caps && gst_caps_get_size(caps) > 0) {
        gst_structure_get_uint(gst_caps_get_structure(caps, 0), "ssrc", &ssrc);
    }
    return ssrc;
}

// The transceivers of a webrtcbin, each with a reference the caller drops.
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

GstElement* make(const char* factory, const char* name = nullptr)
{
    return gst_element_factory_make(factory, name);
}

// The data a promise's change function owns.
struct PromiseData {
    GstPeerConnection* self;
    std::shared_ptr<GstPeerConnection::Op> op;
    std::function<void(GstPromise*)> reply;
};

void promiseChanged(GstPromise* promise, gpointer data)
{
    auto* d = static_cast<PromiseData*>(data);
    d->reply(promise);
}

void promiseDataFree(gpointer data)
{
    delete static_cast<PromiseData*>(data);
}

// The error a promise answered with, or empty.
QString promiseError(GstPromise* promise, const char* what)
{
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        return QString::fromUtf8(what) + QStringLiteral(" interrupted");
    }
    const GstStructure* reply = gst_promise_get_reply(promise);
    if (reply && gst_structure_has_field(reply, "error")) {
        GError* error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        QString text = errorText(error, what);
        g_clear_error(&error);
        return text;
    }
    return {};
}

GstFlowReturn onRemoteSample(GstAppSink* sink, gpointer data);
GstFlowReturn onLocalSample(GstAppSink* sink, gpointer data);

// A picture of an RGBA sample, or an invalid frame.
QVideoFrame frameOf(GstSample* sample, QSize* size)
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
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return {};
    }
    QVideoFrame frame(QVideoFrameFormat(*size, QVideoFrameFormat::Format_RGBA8888));
    if (frame.map(QVideoFrame::WriteOnly)) {
        const int srcStride = GST_ROUND_UP_4(width * 4);
        const int rowBytes = width * 4;
        for (int y = 0; y < height; ++y) {
            if (gsize(y) * srcStride + rowBytes > map.size) {
                break;
            }
            std::memcpy(
                frame.bits(0) + y * frame.bytesPerLine(0), map.data + y * srcStride, rowBytes);
        }
        frame.unmap();
    }
    gst_buffer_unmap(buffer, &map);
    return frame;
}

} // namespace

GstPeerConnection::GstPeerConnection(const RtcConfig& config, const RtcDevices& devices)
    : m_devices(devices)
{
    m_pipeline = gst_pipeline_new(nullptr);
    m_webrtc = make("webrtcbin");
    if (!m_pipeline || !m_webrtc) {
        m_buildError = QStringLiteral("webrtcbin is not installed");
        if (m_webrtc) {
            gst_object_unref(m_webrtc);
            m_webrtc = nullptr;
        }
        return;
    }
    gst_object_ref_sink(m_pipeline);
    ++s_live;
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    gst_util_set_object_arg(G_OBJECT(m_webrtc), "bundle-policy", "max-bundle");
    if (config.relayOnly) {
        gst_util_set_object_arg(G_OBJECT(m_webrtc), "ice-transport-policy", "relay");
    }
    bool stunSet = false;
    for (const RtcIceServer& server : config.iceServers) {
        for (const QString& url : server.urls) {
            const QString lower = url.toLower();
            if (lower.startsWith(u"stun:") || lower.startsWith(u"stuns:")) {
                // webrtcbin takes one STUN server: the first of the list.
                if (!stunSet) {
                    g_object_set(
                        m_webrtc, "stun-server", stunUri(url).toUtf8().constData(), nullptr);
                    stunSet = true;
                }
            } else if (lower.startsWith(u"turn:") || lower.startsWith(u"turns:")) {
                gboolean added = FALSE;
                g_signal_emit_by_name(m_webrtc, "add-turn-server",
                    turnUri(url, server.username, server.credential).toUtf8().constData(), &added);
            }
        }
    }
    g_signal_connect(
        m_webrtc, "on-ice-candidate", G_CALLBACK(&GstPeerConnection::onIceCandidate), this);
    g_signal_connect(
        m_webrtc, "notify::connection-state", G_CALLBACK(&GstPeerConnection::onStateNotify), this);
    g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(&GstPeerConnection::onPadAdded), this);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(
        bus, reinterpret_cast<GstBusSyncHandler>(&GstPeerConnection::onBusMessage), this, nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        m_buildError = QStringLiteral("the call pipeline does not start");
    }
}

GstPeerConnection::~GstPeerConnection()
{
    m_closing = true;
    if (m_pipeline) {
        // NULL joins the streaming threads: nothing is posted after it.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        g_signal_handlers_disconnect_by_data(m_webrtc, this);
        GstBus* bus = gst_element_get_bus(m_pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
    }
    std::vector<std::shared_ptr<Op>> ops;
    {
        std::lock_guard lock(m_mutex);
        ops.swap(m_ops);
        if (m_acquire) {
            ops.push_back(m_acquire);
        }
        for (Local& local : m_locals) {
            if (local.out) {
                gst_object_unref(local.out);
            }
            if (local.transceiver) {
                gst_object_unref(local.transceiver);
            }
        }
        m_locals.clear();
    }
    for (const auto& op : ops) {
        if (!op->done.exchange(true)) {
            // Completed after this connection is gone, on the owner's loop.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [op] { op->fail(QStringLiteral("closed")); },
                Qt::QueuedConnection);
        }
    }
    if (m_pipeline) {
        gst_object_unref(m_pipeline);
        --s_live;
    }
}

std::shared_ptr<GstPeerConnection::Op> GstPeerConnection::track(
    std::function<void(const QString&)> fail)
{
    auto op = std::make_shared<Op>();
    op->fail = std::move(fail);
    std::lock_guard lock(m_mutex);
    std::erase_if(m_ops, [](const std::shared_ptr<Op>& o) { return o->done.load(); });
    m_ops.push_back(op);
    return op;
}

void GstPeerConnection::finish(const std::shared_ptr<Op>& op, std::function<void()> result)
{
    if (op->done.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), std::move(result), Qt::QueuedConnection);
}

void GstPeerConnection::post(std::function<void()> event)
{
    if (m_closing) {
        return;
    }
    QMetaObject::invokeMethod(&m_context, std::move(event), Qt::QueuedConnection);
}

void GstPeerConnection::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

QList<RtcTransceiver> GstPeerConnection::transceivers(QString* error) const
{
    if (!m_webrtc) {
        if (error) {
            *error = m_buildError;
        }
        return {};
    }
    QList<RtcTransceiver> out;
    const auto list = transceiversOf(m_webrtc);
    std::lock_guard lock(m_mutex);
    for (GstWebRTCRTPTransceiver* t : list) {
        RtcTransceiver r;
        r.kind = kindOf(t);
        GstWebRTCRTPTransceiverDirection direction {};
        gchar* mid = nullptr;
        g_object_get(t, "direction", &direction, "mid", &mid, nullptr);
        r.direction = directionName(direction);
        r.mid = QString::fromUtf8(mid);
        g_free(mid);
        r.senderId = senderIdOf(t);
        for (const Local& local : m_locals) {
            r.senderHasTrack = r.senderHasTrack || local.transceiver == t;
        }
        out << r;
    }
    unrefAll(list);
    return out;
}

QString GstPeerConnection::senderIdOf(GstWebRTCRTPTransceiver* transceiver) const
{
    GObject* sender = nullptr;
    g_object_get(transceiver, "sender", &sender, nullptr);
    const QString id = QStringLiteral("sender-%1").arg(quintptr(sender), 0, 16);
    if (sender) {
        g_object_unref(sender);
    }
    return id;
}

GstElement* GstPeerConnection::makeLocal(const QString& kind, QString& error)
{
    const bool audio = kind == u"audio";
    const QString factory = audio ? m_devices.audioSource : m_devices.videoSource;
    GstElement* source = make(factory.toUtf8().constData());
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
        g_object_set(pay, "pt", kOpusPayload, nullptr);
        gst_bin_add_many(
            GST_BIN(bin), source, convert, resample, gate, queue, encoder, pay, nullptr);
        gst_element_link_many(source, convert, resample, gate, queue, encoder, pay, nullptr);
        last = pay;
    } else {
        if (factory == u"videotestsrc") {
            gst_util_set_object_arg(G_OBJECT(source), "pattern", "ball");
        }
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
        gst_util_set_object_arg(G_OBJECT(viewQueue), "leaky", "downstream");
        g_object_set(viewQueue, "max-size-buffers", 2, nullptr);
        gst_util_set_object_arg(G_OBJECT(encoder), "deadline", "1");
        g_object_set(encoder, "target-bitrate", kVideoBitrate, "keyframe-max-dist", 60, "cpu-used",
            8, nullptr);
        gst_util_set_object_arg(G_OBJECT(encoder), "error-resilient", "default");
        g_object_set(pay, "pt", kVp8Payload, nullptr);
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
    auto op = track([done](const QString& e) { done(e); });
    if (!m_buildError.isEmpty()) {
        finish(op, [done, e = m_buildError] { done(e); });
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
    std::shared_ptr<Op> op;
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
        finish(op, [fail] { fail(QString()); });
    }
}

void GstPeerConnection::localFailed(const QString& error)
{
    std::shared_ptr<Op> op;
    {
        std::lock_guard lock(m_mutex);
        op.swap(m_acquire);
    }
    if (op) {
        auto fail = op->fail;
        finish(op, [fail, error] { fail(error); });
    }
}

QString GstPeerConnection::addLocalTracks()
{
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
        if (t) {
            GstCaps* caps = local.kind == u"audio" ? opusCaps() : vp8Caps();
            g_object_set(t, "codec-preferences", caps, nullptr);
            gst_caps_unref(caps);
            gst_util_set_object_arg(G_OBJECT(t), "direction", "sendrecv");
            local.transceiver = t;
        }
        const GstPadLinkReturn linked = gst_pad_link(local.out, sink);
        gst_object_unref(sink);
        if (linked != GST_PAD_LINK_OK) {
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
    std::vector<Local> locals;
    {
        std::lock_guard lock(m_mutex);
        locals.swap(m_locals);
    }
    for (Local& local : locals) {
        if (local.probe) {
            gst_pad_remove_probe(local.out, local.probe);
        }
        gst_element_set_state(local.bin, GST_STATE_NULL);
        GstPad* peer = gst_pad_get_peer(local.out);
        if (peer) {
            gst_pad_unlink(local.out, peer);
            gst_element_release_request_pad(m_webrtc, peer);
            gst_object_unref(peer);
        }
        gst_bin_remove(GST_BIN(m_pipeline), local.bin);
        gst_object_unref(local.out);
        if (local.transceiver) {
            gst_object_unref(local.transceiver);
        }
    }
}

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

GstElement* GstPeerConnection::makeVideoSource(const RtcVideoSource& source) const
{
    if (source.kind == RtcVideoSource::Kind::camera) {
        GstElement* camera = make(m_devices.videoSource.toUtf8().constData());
        if (camera && m_devices.videoSource == u"videotestsrc") {
            gst_util_set_object_arg(G_OBJECT(camera), "pattern", "ball");
        }
        if (camera && g_object_class_find_property(G_OBJECT_GET_CLASS(camera), "is-live")) {
            g_object_set(camera, "is-live", TRUE, nullptr);
        }
        return camera;
    }
    GstElement* capture = make("ximagesrc");
    if (!capture) {
        return nullptr;
    }
    g_object_set(capture, "use-damage", FALSE, "show-pointer", TRUE, nullptr);
    if (source.kind == RtcVideoSource::Kind::window) {
        g_object_set(capture, "xid", guint64(source.window), nullptr);
    } else {
        // The end corner is inclusive.
        g_object_set(capture, "startx", guint(source.area.left()), "starty",
            guint(source.area.top()), "endx", guint(source.area.right()), "endy",
            guint(source.area.bottom()), nullptr);
    }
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
    gst_element_set_state(old, GST_STATE_NULL);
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
        gst_element_set_state(next, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(bin), next);
        g_object_set(video->shape, "caps", before, nullptr);
        if (before) {
            gst_caps_unref(before);
        }
        gst_element_link(old, video->convert);
        gst_element_sync_state_with_parent(old);
        return QStringLiteral("the capture does not start");
    }
    if (before) {
        gst_caps_unref(before);
    }
    gst_bin_remove(GST_BIN(bin), old);
    video->source = next;
    // The peer's decoder starts the new picture from a key frame.
    if (video->out) {
        gst_pad_send_event(video->out, forceKeyFrame());
    }
    return {};
}

QString GstPeerConnection::addSpareAudioTransceiver(QString* senderId)
{
    GstCaps* caps = opusCaps();
    GstWebRTCRTPTransceiver* t = nullptr;
    g_signal_emit_by_name(
        m_webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, caps, &t);
    gst_caps_unref(caps);
    if (!t) {
        return QStringLiteral("webrtcbin adds no transceiver");
    }
    *senderId = senderIdOf(t);
    gst_object_unref(t);
    return {};
}

bool GstPeerConnection::adoptSpareAudio(QString* senderId, QString* error)
{
    const auto list = transceiversOf(m_webrtc);
    bool adopted = false;
    {
        std::lock_guard lock(m_mutex);
        for (GstWebRTCRTPTransceiver* t : list) {
            bool hasTrack = false;
            for (const Local& local : m_locals) {
                hasTrack = hasTrack || local.transceiver == t;
            }
            if (hasTrack || kindOfSection(m_webrtc, t) != u"audio") {
                continue;
            }
            GstCaps* caps = opusCaps();
            g_object_set(t, "codec-preferences", caps, nullptr);
            gst_caps_unref(caps);
            gst_util_set_object_arg(G_OBJECT(t), "direction", "sendrecv");
            *senderId = senderIdOf(t);
            adopted = true;
            break;
        }
    }
    unrefAll(list);
    if (adopted) {
        return true;
    }
    // webrtcbin 1.22 makes the transceivers of a remote offer only when it answers: a
    // send-and-receive one of our own takes the audio section beyond the microphone's.
    int remoteAudio = 0;
    GstWebRTCSessionDescription* remote = nullptr;
    g_object_get(m_webrtc, "remote-description", &remote, nullptr);
    if (remote && remote->sdp) {
        for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp); ++i) {
            const char* media = gst_sdp_media_get_media(gst_sdp_message_get_media(remote->sdp, i));
            remoteAudio += media && std::strcmp(media, "audio") == 0 ? 1 : 0;
        }
    }
    if (remote) {
        gst_webrtc_session_description_free(remote);
    }
    int ownAudio = 0;
    {
        std::lock_guard lock(m_mutex);
        for (const Local& local : m_locals) {
            ownAudio += local.kind == u"audio" && local.transceiver ? 1 : 0;
        }
    }
    if (remoteAudio <= ownAudio) {
        return false;
    }
    *error = addSpareAudioTransceiver(senderId);
    return error->isEmpty();
}

void GstPeerConnection::describe(bool offer, SdpDone done)
{
    auto op = track([done](const QString& e) { done({}, e); });
    auto* data = new PromiseData { this, op, {} };
    data->reply = [self = this, op, done, offer](GstPromise* promise) {
        const QString error = promiseError(promise, offer ? "create-offer" : "create-answer");
        QString sdp;
        if (error.isEmpty()) {
            GstWebRTCSessionDescription* description = nullptr;
            gst_structure_get(gst_promise_get_reply(promise), offer ? "offer" : "answer",
                GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
            if (description) {
                gchar* text = gst_sdp_message_as_text(description->sdp);
                sdp = QString::fromUtf8(text);
                g_free(text);
                gst_webrtc_session_description_free(description);
            }
        }
        self->finish(op, [done, sdp, error] { done(sdp, error); });
    };
    GstPromise* promise = gst_promise_new_with_change_func(&promiseChanged, data, &promiseDataFree);
    g_signal_emit_by_name(m_webrtc, offer ? "create-offer" : "create-answer", nullptr, promise);
    gst_promise_unref(promise);
}

void GstPeerConnection::createOffer(SdpDone done)
{
    describe(true, std::move(done));
}

void GstPeerConnection::createAnswer(SdpDone done)
{
    describe(false, std::move(done));
}

void GstPeerConnection::setDescription(
    bool local, const QString& type, const QString& sdp, Done done)
{
    auto op = track([done](const QString& e) { done(e); });
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    const QByteArray text = sdp.toUtf8();
    if (gst_sdp_message_parse_buffer(
            reinterpret_cast<const guint8*>(text.constData()), guint(text.size()), message)
            != GST_SDP_OK
        || gst_sdp_message_medias_len(message) == 0) {
        gst_sdp_message_free(message);
        finish(op, [done] { done(QStringLiteral("the description does not parse")); });
        return;
    }
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(
        type == u"offer" ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    auto* data = new PromiseData { this, op, {} };
    data->reply = [self = this, op, done, local](GstPromise* promise) {
        const QString error
            = promiseError(promise, local ? "set-local-description" : "set-remote-description");
        self->finish(op, [done, error] { done(error); });
    };
    GstPromise* promise = gst_promise_new_with_change_func(&promiseChanged, data, &promiseDataFree);
    g_signal_emit_by_name(
        m_webrtc, local ? "set-local-description" : "set-remote-description", description, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(description);
}

void GstPeerConnection::setLocalDescription(const QString& type, const QString& sdp, Done done)
{
    setDescription(true, type, sdp, std::move(done));
}

void GstPeerConnection::setRemoteDescription(const QString& type, const QString& sdp, Done done)
{
    setDescription(false, type, sdp, std::move(done));
}

void GstPeerConnection::addIceCandidate(int mLineIndex, const QString& candidate, Done done)
{
    auto op = track([done](const QString& e) { done(e); });
    // webrtcbin takes the line as the SDP attribute ("a=" optional) and reports no result.
    QString line = candidate.trimmed();
    if (line.startsWith(u"a=")) {
        line = line.mid(2);
    }
    g_signal_emit_by_name(
        m_webrtc, "add-ice-candidate", guint(qMax(0, mLineIndex)), line.toUtf8().constData());
    finish(op, [done] { done(QString()); });
}

void GstPeerConnection::stats(StatsDone done)
{
    auto op = track([done](const QString&) { done({}); });
    // webrtcbin 1.22 labels the streams of a bundle with one codec; the kinds come from the
    // SSRCs of our own packers and of the remote pads instead.
    QHash<quint32, QString> kinds;
    {
        std::lock_guard lock(m_mutex);
        kinds = m_ssrcKinds;
        for (const Local& local : m_locals) {
            GstCaps* caps = local.out ? gst_pad_get_current_caps(local.out) : nullptr;
            if (const quint32 ssrc = ssrcOf(caps); ssrc != 0) {
                kinds.insert(ssrc, local.kind);
            }
            if (caps) {
                gst_caps_unref(caps);
            }
        }
    }
    auto* data = new PromiseData { this, op, {} };
    data->reply = [self = this, op, done, kinds](GstPromise* promise) {
        QList<RtcStatsReport> reports;
        if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
            const GstStructure* reply = gst_promise_get_reply(promise);
            const int n = reply ? gst_structure_n_fields(reply) : 0;
            for (int i = 0; i < n; ++i) {
                const GValue* v
                    = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
                if (G_VALUE_HOLDS(v, GST_TYPE_STRUCTURE)) {
                    reports << readReport(gst_value_get_structure(v));
                }
            }
        }
        // The decoder's count, which webrtcbin does not keep, on the inbound video stream.
        QHash<QString, QString> codecKinds;
        for (const RtcStatsReport& r : reports) {
            if (r.type == u"codec") {
                const QString mime = r.values.value(QStringLiteral("mimeType")).toString();
                codecKinds.insert(r.id, mime.section(u'/', 0, 0).toLower());
            }
        }
        // The pair a transport names is the selected one (webrtcbin marks it nowhere else).
        QSet<QString> selected;
        for (const RtcStatsReport& r : reports) {
            if (r.type == u"transport") {
                selected << r.values.value(QStringLiteral("selectedCandidatePairId")).toString();
            }
        }
        bool counted = false;
        for (RtcStatsReport& r : reports) {
            if (r.type == u"candidate-pair" && selected.contains(r.id)) {
                r.values.insert(QStringLiteral("selected"), true);
                r.values.insert(QStringLiteral("state"), QStringLiteral("succeeded"));
            }
            const QVariant ssrc = r.values.value(QStringLiteral("ssrc"));
            if (ssrc.isValid() && kinds.contains(quint32(ssrc.toLongLong()))) {
                r.values.insert(QStringLiteral("kind"), kinds.value(quint32(ssrc.toLongLong())));
            }
            if (r.type != u"inbound-rtp" && r.type != u"outbound-rtp") {
                continue;
            }
            if (!r.values.contains(QStringLiteral("kind"))) {
                const QString kind
                    = codecKinds.value(r.values.value(QStringLiteral("codecId")).toString());
                if (!kind.isEmpty()) {
                    r.values.insert(QStringLiteral("kind"), kind);
                }
            }
            if (r.type == u"inbound-rtp" && !counted
                && r.values.value(QStringLiteral("kind")).toString() == u"video") {
                r.values.insert(QStringLiteral("framesDecoded"), self->m_framesDecoded.load());
                counted = true;
            }
        }
        self->finish(op, [done, reports] { done(reports); });
    };
    GstPromise* promise = gst_promise_new_with_change_func(&promiseChanged, data, &promiseDataFree);
    g_signal_emit_by_name(m_webrtc, "get-stats", nullptr, promise);
    gst_promise_unref(promise);
}

void GstPeerConnection::setRemoteVideoSink(QObject* sink)
{
    m_remoteSink = sink;
    m_remoteShown = sink != nullptr;
}

void GstPeerConnection::setLocalVideoSink(QObject* sink)
{
    m_localSink = sink;
    m_localShown = sink != nullptr;
}

QSize GstPeerConnection::remoteFrameSize() const
{
    return QSize(m_frameWidth, m_frameHeight);
}

void GstPeerConnection::onIceCandidate(GstElement*, unsigned mLine, char* candidate, void* data)
{
    // Runs on webrtcbin's thread with its lock held: copy the line and leave. The candidate
    // goes with its line index only; reading the transceivers here races their changes.
    auto* self = static_cast<GstPeerConnection*>(data);
    const QString text = QString::fromUtf8(candidate);
    self->post([self, mLine, text] {
        if (self->m_listener.candidate) {
            self->m_listener.candidate(int(mLine), QString(), text);
        }
    });
}

void GstPeerConnection::onStateNotify(GstElement* webrtc, void*, void* data)
{
    auto* self = static_cast<GstPeerConnection*>(data);
    GstWebRTCPeerConnectionState state {};
    g_object_get(webrtc, "connection-state", &state, nullptr);
    State mapped = State::New;
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        mapped = State::New;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        mapped = State::Connecting;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        mapped = State::Connected;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        mapped = State::Disconnected;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        mapped = State::Failed;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        mapped = State::Closed;
        break;
    }
    self->post([self, mapped] {
        if (self->m_listener.state) {
            self->m_listener.state(mapped);
        }
    });
}

void GstPeerConnection::onPadAdded(GstElement*, GstPad* pad, void* data)
{
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC) {
        static_cast<GstPeerConnection*>(data)->remotePad(pad);
    }
}

void GstPeerConnection::remotePad(GstPad* pad)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    QString kind;
    if (caps && gst_caps_get_size(caps) > 0) {
        const char* media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
        kind = QString::fromUtf8(media ? media : "");
    }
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
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "msid")) {
        gchar* msid = nullptr;
        g_object_get(pad, "msid", &msid, nullptr);
        if (msid && *msid) {
            streams << QString::fromUtf8(msid);
        }
        g_free(msid);
    }
    GstElement* decode = make("decodebin");
    g_signal_connect(decode, "pad-added", G_CALLBACK(&GstPeerConnection::onDecodedPad), this);
    gst_bin_add(GST_BIN(m_pipeline), decode);
    gst_element_sync_state_with_parent(decode);
    GstPad* sink = gst_element_get_static_pad(decode, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    post([this, track = RtcTrack { id, kind, streams }] {
        if (m_listener.track) {
            m_listener.track(track);
        }
    });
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
    for (GstElement* e : { sink, resample, convert, queue }) {
        if (e) {
            gst_element_sync_state_with_parent(e);
        }
    }
    GstPad* in = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
}

namespace {

GstFlowReturn onRemoteSample(GstAppSink* sink, gpointer data)
{
    auto* self = static_cast<GstPeerConnection*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) {
        return GST_FLOW_OK;
    }
    self->remoteSample(sample);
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

} // namespace

void GstPeerConnection::remoteSample(GstSample* sample)
{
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
    if (!m_remoteShown) {
        return;
    }
    QSize size;
    QVideoFrame frame = frameOf(sample, &size);
    if (frame.isValid()) {
        post([this, frame] {
            if (auto* sink = qobject_cast<QVideoSink*>(m_remoteSink.data())) {
                sink->setVideoFrame(frame);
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
    QVideoFrame frame = frameOf(sample, &size);
    if (frame.isValid()) {
        post([this, frame] {
            if (auto* sink = qobject_cast<QVideoSink*>(m_localSink.data())) {
                sink->setVideoFrame(frame);
            }
        });
    }
}

int GstPeerConnection::onBusMessage(GstBus*, GstMessage* message, void* data)
{
    auto* self = static_cast<GstPeerConnection*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = errorText(error, "device error");
        g_clear_error(&error);
        // A device that fails while being opened fails the open.
        self->localFailed(text);
    }
    return GST_BUS_DROP;
}

} // namespace vt::av
