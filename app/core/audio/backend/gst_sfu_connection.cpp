#include "core/audio/backend/gst_sfu_connection.h"

#include "core/audio/backend/gst_rtc_common.h"

#include <QMetaObject>
#include <QUrl>
#include <QUuid>
#include <QVideoFrame>
#include <QVideoSink>

#include <gst/sdp/sdp.h>

#include <cmath>
#include <cstdlib>

namespace vt::av {

std::atomic<int> GstSfuConnection::s_live { 0 };
std::atomic<int> GstSfuConnection::s_liveSources { 0 };

namespace {

using rtc::removeWaking;
using rtc::transceiversOf;
using rtc::unrefAll;

// How often a waiting description looks whether the senders' formats are known, and how long
// it waits for a source that does not start.
constexpr int kSenderCheckMs = 10;
constexpr int kSenderWaitMs = 10'000;

QString errorText(const GError* error, const char* fallback)
{
    return QString::fromUtf8(error && error->message ? error->message : fallback);
}

// "stun:host:port" as webrtcbin wants it: "stun://host:port".
QString stunUri(const QString& url)
{
    const qsizetype colon = url.indexOf(u':');
    return url.left(colon) + QStringLiteral("://") + url.mid(colon + 1);
}

QString turnUri(const QString& url, const QString& user, const QString& credential)
{
    const qsizetype colon = url.indexOf(u':');
    return url.left(colon) + QStringLiteral("://")
        + QString::fromLatin1(QUrl::toPercentEncoding(user)) + u':'
        + QString::fromLatin1(QUrl::toPercentEncoding(credential)) + u'@' + url.mid(colon + 1);
}

QString directionName(GstWebRTCRTPTransceiverDirection d)
{
    switch (d) {
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY:
        return QStringLiteral("sendonly");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY:
        return QStringLiteral("recvonly");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV:
        return QStringLiteral("sendrecv");
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE:
        return QStringLiteral("inactive");
    default:
        return QString();
    }
}

QString sdpText(GstWebRTCSessionDescription* desc)
{
    if (!desc || !desc->sdp) {
        return {};
    }
    gchar* text = gst_sdp_message_as_text(desc->sdp);
    QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

// The stream the description names for a mid ("a=msid:<stream> <track>").
QString streamOfMid(const QString& sdp, const QString& mid)
{
    const QStringList sections = sdp.split(QStringLiteral("\r\nm="));
    for (const QString& section : sections) {
        const QStringList lines = section.split(QStringLiteral("\r\n"));
        if (!lines.contains(QStringLiteral("a=mid:") + mid)) {
            continue;
        }
        for (const QString& line : lines) {
            if (line.startsWith(u"a=msid:")) {
                return line.mid(7).section(u' ', 0, 0);
            }
        }
    }
    return {};
}

struct PromiseData {
    std::shared_ptr<GstSfuConnection::Guard> guard;
    std::function<void(GstPromise*)> onReply; // on GStreamer's thread
};

void promiseChanged(GstPromise* promise, gpointer user)
{
    auto* data = static_cast<PromiseData*>(user);
    data->onReply(promise);
}

void promiseFree(gpointer user)
{
    delete static_cast<PromiseData*>(user);
}

GstPromise* makePromise(
    std::shared_ptr<GstSfuConnection::Guard> guard, std::function<void(GstPromise*)> onReply)
{
    auto* data = new PromiseData { std::move(guard), std::move(onReply) };
    return gst_promise_new_with_change_func(&promiseChanged, data, &promiseFree);
}

QString replyError(GstPromise* promise)
{
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        return QStringLiteral("closed");
    }
    const GstStructure* reply = gst_promise_get_reply(promise);
    if (reply && gst_structure_has_field(reply, "error")) {
        GError* error = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
        QString text = errorText(error, "webrtcbin refused");
        g_clear_error(&error);
        return text;
    }
    return {};
}

struct ProbeData {
    GstSfuConnection* self;
    QString mid;
    bool rtp; // counts packets; otherwise decoded buffers
};

struct PictureData {
    GstSfuConnection* self;
    QString mid;
    // The newest picture of this stream, waiting for the owner's thread.
    std::shared_ptr<rtc::FrameMailbox> frames = std::make_shared<rtc::FrameMailbox>();
};

// Stops a sender's source and takes it out, waking its thread held in webrtcbin until the
// transport is up (a share started while joining); the encoder is then ready for the source
// that may follow.
void takeOutSource(GstElement* pipeline, GstElement* source, GstElement* encode)
{
    GstPad* out = gst_element_get_static_pad(source, "src");
    GstPad* in = gst_element_get_static_pad(encode, "sink");
    removeWaking(pipeline, source, out, in);
    if (out) {
        gst_object_unref(out);
    }
    if (in) {
        gst_object_unref(in);
    }
}

} // namespace

void GstSfuConnection::Guard::post(std::function<void()> event)
{
    std::lock_guard lock(mutex);
    if (context) {
        QMetaObject::invokeMethod(context, std::move(event), Qt::QueuedConnection);
    }
}

GstSfuConnection::GstSfuConnection(const RtcConfig& config)
{
    m_guard->context = &m_context;
    m_pipeline = gst_pipeline_new(nullptr);
    m_webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!m_pipeline || !m_webrtc) {
        m_buildError = QStringLiteral("webrtcbin is not installed");
        if (m_webrtc) {
            gst_object_unref(m_webrtc);
            m_webrtc = nullptr;
        }
        if (m_pipeline) {
            gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
        }
        return;
    }
    gst_object_ref_sink(m_pipeline);
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    rtc::countAlive(m_webrtc, &s_live);
    gst_util_set_object_arg(G_OBJECT(m_webrtc), "bundle-policy", "max-bundle");
    if (config.relayOnly) {
        gst_util_set_object_arg(G_OBJECT(m_webrtc), "ice-transport-policy", "relay");
    }
    bool stunSet = false;
    for (const RtcIceServer& server : config.iceServers) {
        for (const QString& url : server.urls) {
            const QString lower = url.toLower();
            if ((lower.startsWith(u"stun:") || lower.startsWith(u"stuns:")) && !stunSet) {
                g_object_set(m_webrtc, "stun-server", stunUri(url).toUtf8().constData(), nullptr);
                stunSet = true;
            } else if (lower.startsWith(u"turn:") || lower.startsWith(u"turns:")) {
                gboolean added = FALSE;
                g_signal_emit_by_name(m_webrtc, "add-turn-server",
                    turnUri(url, server.username, server.credential).toUtf8().constData(), &added);
            }
        }
    }
    g_signal_connect(m_webrtc, "notify::ice-gathering-state",
        G_CALLBACK(&GstSfuConnection::onGatheringNotify), this);
    g_signal_connect(
        m_webrtc, "notify::connection-state", G_CALLBACK(&GstSfuConnection::onStateNotify), this);
    g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(&GstSfuConnection::onPadAdded), this);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(
        bus, reinterpret_cast<GstBusSyncHandler>(&GstSfuConnection::onBusMessage), this, nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        m_buildError = QStringLiteral("the pipeline does not start");
    }
}

GstSfuConnection::~GstSfuConnection()
{
    {
        std::lock_guard lock(m_guard->mutex);
        m_guard->context = nullptr;
    }
    if (!m_pipeline) {
        return;
    }
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    g_signal_handlers_disconnect_by_data(m_webrtc, this);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    for (Send& s : m_sends) {
        if (s.transceiver) {
            gst_object_unref(s.transceiver);
        }
        if (s.input) {
            gst_object_unref(s.input);
        }
    }
    unrefAll(m_stopped);
    gst_object_unref(m_pipeline);
}

void GstSfuConnection::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

void GstSfuConnection::onGatheringNotify(GstElement* webrtc, GParamSpec*, gpointer self)
{
    auto* c = static_cast<GstSfuConnection*>(self);
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    const bool complete = state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE;
    c->m_guard->post([c, complete] {
        if (c->m_listener.gathering) {
            c->m_listener.gathering(complete);
        }
    });
}

void GstSfuConnection::onStateNotify(GstElement* webrtc, GParamSpec*, gpointer self)
{
    auto* c = static_cast<GstSfuConnection*>(self);
    GstWebRTCPeerConnectionState s = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &s, nullptr);
    const auto state = static_cast<State>(s);
    c->m_guard->post([c, state] {
        if (c->m_listener.state) {
            c->m_listener.state(state);
        }
    });
}

GstPadProbeReturn GstSfuConnection::onInboundBuffer(GstPad*, GstPadProbeInfo* info, gpointer user)
{
    auto* data = static_cast<ProbeData*>(user);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buffer) {
        return GST_PAD_PROBE_OK;
    }
    GstSfuConnection* c = data->self;
    if (data->rtp) {
        std::lock_guard lock(c->m_mutex);
        ++c->m_inbound[data->mid].packets;
        return GST_PAD_PROBE_OK;
    }
    double level = -1;
    std::unique_lock lock(c->m_mutex);
    const bool audio = c->m_inbound.value(data->mid).kind == u"audio";
    lock.unlock();
    if (audio) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto* samples = reinterpret_cast<const qint16*>(map.data);
            const gsize count = map.size / sizeof(qint16);
            double sum = 0;
            for (gsize i = 0; i < count; ++i) {
                const double v = samples[i] / 32768.0;
                sum += v * v;
            }
            gst_buffer_unmap(buffer, &map);
            level = count ? std::sqrt(sum / double(count)) : 0.0;
        }
    }
    lock.lock();
    Inbound& in = c->m_inbound[data->mid];
    if (audio) {
        in.level = level;
    } else {
        ++in.frames;
    }
    return GST_PAD_PROBE_OK;
}

GstFlowReturn GstSfuConnection::onPicture(GstAppSink* sink, gpointer user)
{
    const auto* data = static_cast<const PictureData*>(user);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) {
        return GST_FLOW_OK;
    }
    GstSfuConnection* c = data->self;
    bool shown = false;
    {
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
    if (frame.isValid() && data->frames->put(std::move(frame))) {
        c->m_guard->post([c, mid = data->mid, frames = data->frames] {
            const QVideoFrame newest = frames->take();
            if (auto* out = qobject_cast<QVideoSink*>(c->m_videoSinks.sink(mid))) {
                out->setVideoFrame(newest);
            }
        });
    }
    return GST_FLOW_OK;
}

void GstSfuConnection::onPadAdded(GstElement* webrtc, GstPad* pad, gpointer self)
{
    auto* c = static_cast<GstSfuConnection*>(self);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
        return;
    }
    GstWebRTCRTPTransceiver* t = nullptr;
    g_object_get(pad, "transceiver", &t, nullptr);
    const QString mid = c->midOf(t);
    if (t) {
        gst_object_unref(t);
    }
    GstCaps* caps = gst_pad_get_current_caps(pad);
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
    const bool audio = kind == u"audio";
    const char* chain = audio
        ? "rtpopusdepay ! opusdec ! audioconvert ! audioresample ! capsfilter "
          "caps=\"audio/x-raw,format=S16LE,channels=1\" ! fakesink name=out sync=false async=false"
        : "rtpvp8depay ! vp8dec ! videoconvert ! appsink name=out sync=false async=false "
          "max-buffers=2 drop=true caps=\"video/x-raw,format=RGBA\"";
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(chain, TRUE, &error);
    if (!bin) {
        g_clear_error(&error);
        return;
    }
    {
        std::lock_guard lock(c->m_mutex);
        c->m_inbound[mid].kind = audio ? QStringLiteral("audio") : QStringLiteral("video");
    }
    gst_bin_add(GST_BIN(c->m_pipeline), bin);
    GstElement* out = gst_bin_get_by_name(GST_BIN(bin), "out");
    if (!audio) {
        GstAppSinkCallbacks callbacks {};
        callbacks.new_sample = &GstSfuConnection::onPicture;
        gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, new PictureData { c, mid },
            [](gpointer p) { delete static_cast<PictureData*>(p); });
    }
    GstPad* outPad = gst_element_get_static_pad(out, "sink");
    gst_pad_add_probe(outPad, GST_PAD_PROBE_TYPE_BUFFER, &GstSfuConnection::onInboundBuffer,
        new ProbeData { c, mid, false }, [](gpointer p) { delete static_cast<ProbeData*>(p); });
    gst_object_unref(outPad);
    gst_object_unref(out);
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &GstSfuConnection::onInboundBuffer,
        new ProbeData { c, mid, true }, [](gpointer p) { delete static_cast<ProbeData*>(p); });
    GstPad* sink = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    gst_element_sync_state_with_parent(bin);

    GstWebRTCSessionDescription* remote = nullptr;
    g_object_get(webrtc, "remote-description", &remote, nullptr);
    const QString stream = streamOfMid(sdpText(remote), mid);
    if (remote) {
        gst_webrtc_session_description_free(remote);
    }
    SfuRemoteTrack track { QStringLiteral("%1-%2").arg(kind, mid), kind, mid, stream };
    c->m_guard->post([c, track] {
        if (c->m_listener.track) {
            c->m_listener.track(track);
        }
    });
}

QString GstSfuConnection::midOf(GstWebRTCRTPTransceiver* t) const
{
    int index = -1;
    if (t && m_webrtc) {
        const auto list = transceiversOf(m_webrtc);
        index = int(list.indexOf(t));
        unrefAll(list);
    }
    return midOf(t, index);
}

QString GstSfuConnection::midOf(GstWebRTCRTPTransceiver* t, int index) const
{
    if (!t) {
        return {};
    }
    gchar* mid = nullptr;
    g_object_get(t, "mid", &mid, nullptr);
    QString out = QString::fromUtf8(mid);
    g_free(mid);
    if (!out.isEmpty() || !m_webrtc) {
        return out;
    }
    // webrtcbin names the mid only once an answer is applied; until then the description's
    // m-line of the transceiver says it.
    guint mline = G_MAXUINT;
    g_object_get(t, "mlineindex", &mline, nullptr);
    if (mline == G_MAXUINT) {
        // Not placed yet: transceivers take the m-lines in their order.
        if (index < 0) {
            return out;
        }
        mline = guint(index);
    }
    for (const char* property : { "local-description", "remote-description" }) {
        GstWebRTCSessionDescription* desc = nullptr;
        g_object_get(m_webrtc, property, &desc, nullptr);
        if (desc && desc->sdp && mline < gst_sdp_message_medias_len(desc->sdp)) {
            const GstSDPMedia* media = gst_sdp_message_get_media(desc->sdp, mline);
            out = QString::fromUtf8(gst_sdp_media_get_attribute_val(media, "mid"));
        }
        if (desc) {
            gst_webrtc_session_description_free(desc);
        }
        if (!out.isEmpty()) {
            break;
        }
    }
    return out;
}

QList<SfuTransceiver> GstSfuConnection::transceivers(QString* error) const
{
    QList<SfuTransceiver> out;
    if (!m_webrtc) {
        if (error) {
            *error = m_buildError;
        }
        return out;
    }
    const auto list = transceiversOf(m_webrtc);
    for (GstWebRTCRTPTransceiver* t : list) {
        SfuTransceiver r;
        r.mid = midOf(t, int(list.indexOf(t)));
        GstWebRTCRTPTransceiverDirection d = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_NONE;
        g_object_get(t, "direction", &d, nullptr);
        r.direction = directionName(d);
        for (const Send& s : m_sends) {
            if (s.transceiver == t) {
                r.kind = s.kind;
                r.senderTrackId = s.stopped ? QString() : s.trackId;
            }
        }
        out << r;
    }
    unrefAll(list);
    return out;
}

GstElement* GstSfuConnection::sourceBin(const SfuSource& source, QString* error)
{
    const QString tail = source.kind == u"audio"
        ? QStringLiteral(" ! audioconvert ! audioresample ! volume name=vol ! audioconvert"
                         " ! capsfilter caps=\"audio/x-raw,rate=48000,channels=1\"")
        : QStringLiteral(" ! videoconvert ! videoscale ! videorate ! capsfilter"
                         " caps=\"video/x-raw,format=I420,width=640,height=360,framerate=15/1\"");
    GError* e = nullptr;
    GstElement* bin
        = gst_parse_bin_from_description((source.launch + tail).toUtf8().constData(), TRUE, &e);
    if (!bin) {
        if (error) {
            *error = errorText(e, "the source does not build");
        }
        g_clear_error(&e);
        return nullptr;
    }
    rtc::countAlive(bin, &s_liveSources);
    if (!source.enabled) {
        if (GstElement* vol = gst_bin_get_by_name(GST_BIN(bin), "vol")) {
            g_object_set(vol, "mute", TRUE, nullptr);
            gst_object_unref(vol);
        }
    }
    return bin;
}

int GstSfuConnection::addSendOnly(const SfuSource& source, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        return -1;
    };
    if (!m_webrtc) {
        return fail(m_buildError);
    }
    const bool audio = source.kind == u"audio";
    GstElement* src = sourceBin(source, error);
    if (!src) {
        return -1;
    }
    GError* e = nullptr;
    GstElement* encode = gst_parse_bin_from_description(audio
            ? "opusenc ! rtpopuspay pt=111 ! capsfilter caps=\"application/x-rtp,media=audio,"
              "encoding-name=OPUS,payload=111,clock-rate=48000\""
            : "vp8enc deadline=1 keyframe-max-dist=30 ! rtpvp8pay pt=96 ! capsfilter "
              "caps=\"application/x-rtp,media=video,encoding-name=VP8,payload=96,"
              "clock-rate=90000\"",
        TRUE, &e);
    if (!encode) {
        gst_object_unref(src);
        const QString text = errorText(e, "the encoder does not build");
        g_clear_error(&e);
        return fail(text);
    }
    gst_bin_add_many(GST_BIN(m_pipeline), src, encode, nullptr);
    GstPad* sink = gst_element_request_pad_simple(m_webrtc, "sink_%u");
    if (!sink || !gst_element_link(src, encode)) {
        return fail(QStringLiteral("webrtcbin gives no sink pad"));
    }
    GstWebRTCRTPTransceiver* t = nullptr;
    g_object_get(sink, "transceiver", &t, nullptr);
    if (t) {
        // The offer may be made before the first buffer: these caps alone describe it, and
        // an SFU takes Opus only as "OPUS/48000/2".
        GstCaps* caps = gst_caps_from_string(audio
                ? "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,"
                  "encoding-params=(string)2"
                : "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000");
        g_object_set(t, "codec-preferences", caps, nullptr);
        gst_caps_unref(caps);
        g_object_set(t, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
    }
    GstPad* out = gst_element_get_static_pad(encode, "src");
    const GstPadLinkReturn linked = gst_pad_link(out, sink);
    gst_object_unref(out);
    if (linked != GST_PAD_LINK_OK || !t) {
        gst_object_unref(sink);
        if (t) {
            gst_object_unref(t);
        }
        return fail(QStringLiteral("the %1 track does not link").arg(source.kind));
    }
    gst_element_sync_state_with_parent(encode);
    gst_element_sync_state_with_parent(src);
    // The next description waits for the encoder's first caps (makeDescription).
    m_sends.append({ source.trackId, source.kind, src, encode, t, false, sink });
    const auto list = transceiversOf(m_webrtc);
    const int index = int(list.indexOf(t));
    unrefAll(list);
    return index;
}

void GstSfuConnection::makeDescription(bool offer, SdpDone done)
{
    if (!m_webrtc) {
        QMetaObject::invokeMethod(
            &m_context, [done, e = m_buildError] { done({}, e); }, Qt::QueuedConnection);
        return;
    }
    // A sender whose first caps have not reached webrtcbin is described by its codec
    // preferences alone: no SSRC, and an SFU drops what then flows. A loaded machine may take
    // seconds to start a pipeline, so the description waits for them (a source that never
    // starts is described as it is, after a while). Descriptions keep the order asked.
    if (!m_waiting.isEmpty() || !sendersKnown()) {
        m_waiting.append({ offer, std::move(done), QDeadlineTimer(kSenderWaitMs) });
        if (!m_senderCheck) {
            m_senderCheck = new QTimer(&m_context);
            m_senderCheck->setInterval(kSenderCheckMs);
            QObject::connect(
                m_senderCheck, &QTimer::timeout, &m_context, [this] { describeWaiting(); });
        }
        m_senderCheck->start();
        return;
    }
    emitDescription(offer, std::move(done));
}

bool GstSfuConnection::sendersKnown() const
{
    return std::all_of(m_sends.cbegin(), m_sends.cend(),
        [](const Send& s) { return s.stopped || !s.input || gst_pad_has_current_caps(s.input); });
}

void GstSfuConnection::describeWaiting()
{
    const bool known = sendersKnown();
    while (!m_waiting.isEmpty() && (known || m_waiting.first().until.hasExpired())) {
        Waiting next = m_waiting.takeFirst();
        emitDescription(next.offer, std::move(next.done));
    }
    if (m_waiting.isEmpty()) {
        m_senderCheck->stop();
    }
}

void GstSfuConnection::emitDescription(bool offer, SdpDone done)
{
    if (offer) {
        preferRemoteCodecs();
    }
    const std::shared_ptr<Guard> guard = m_guard;
    GstPromise* promise = makePromise(guard, [guard, done, offer](GstPromise* p) {
        QString error = replyError(p);
        QString sdp;
        if (error.isEmpty()) {
            GstWebRTCSessionDescription* desc = nullptr;
            const GstStructure* reply = gst_promise_get_reply(p);
            gst_structure_get(reply, offer ? "offer" : "answer",
                GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
            sdp = sdpText(desc);
            if (desc) {
                gst_webrtc_session_description_free(desc);
            }
        }
        guard->post([done, sdp, error] { done(sdp, error); });
    });
    g_signal_emit_by_name(m_webrtc, offer ? "create-offer" : "create-answer", nullptr, promise);
    gst_promise_unref(promise);
}

void GstSfuConnection::preferRemoteCodecs()
{
    // Transceivers that an offer of the SFU made know no codec of their own, and webrtcbin
    // cannot offer them again without one: they keep the format the SFU chose for them.
    GstWebRTCSessionDescription* remote = nullptr;
    g_object_get(m_webrtc, "remote-description", &remote, nullptr);
    if (!remote || !remote->sdp) {
        if (remote) {
            gst_webrtc_session_description_free(remote);
        }
        return;
    }
    const auto list = transceiversOf(m_webrtc);
    for (GstWebRTCRTPTransceiver* t : list) {
        GstCaps* existing = nullptr;
        g_object_get(t, "codec-preferences", &existing, nullptr);
        if (existing) {
            gst_caps_unref(existing);
            continue;
        }
        guint mline = G_MAXUINT;
        g_object_get(t, "mlineindex", &mline, nullptr);
        if (mline >= gst_sdp_message_medias_len(remote->sdp)) {
            continue;
        }
        const GstSDPMedia* media = gst_sdp_message_get_media(remote->sdp, mline);
        if (gst_sdp_media_formats_len(media) == 0) {
            continue;
        }
        const int pt = atoi(gst_sdp_media_get_format(media, 0));
        GstCaps* caps = gst_sdp_media_get_caps_from_media(media, pt);
        if (!caps) {
            continue;
        }
        GstStructure* st = gst_caps_get_structure(caps, 0);
        gst_structure_set_name(st, "application/x-rtp");
        gst_structure_set(st, "media", G_TYPE_STRING, gst_sdp_media_get_media(media), nullptr);
        g_object_set(t, "codec-preferences", caps, nullptr);
        gst_caps_unref(caps);
    }
    unrefAll(list);
    gst_webrtc_session_description_free(remote);
}

void GstSfuConnection::createOffer(SdpDone done)
{
    makeDescription(true, std::move(done));
}

void GstSfuConnection::createAnswer(SdpDone done)
{
    makeDescription(false, std::move(done));
}

void GstSfuConnection::describe(const QString& type, const QString& sdp, bool local, Done done)
{
    auto failLater = [this, done](const QString& e) {
        QMetaObject::invokeMethod(
            &m_context, [done, e] { done(e); }, Qt::QueuedConnection);
    };
    if (!m_webrtc) {
        failLater(m_buildError);
        return;
    }
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message);
    if (!message) {
        failLater(QStringLiteral("the description does not parse"));
        return;
    }
    const QStringList revived = !local && type == u"offer" ? reviveOffered(message) : QStringList();
    GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(
        type == u"offer" ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    const std::shared_ptr<Guard> guard = m_guard;
    GstPromise* promise = makePromise(guard, [this, guard, done, revived, sdp](GstPromise* p) {
        const QString error = replyError(p);
        guard->post([this, done, error, revived, sdp] {
            // webrtcbin keeps a revived transceiver's pad (and our decoder behind it) and
            // feeds it the new stream: no pad comes, so its track is announced here.
            if (error.isEmpty() && m_listener.track) {
                for (const QString& mid : revived) {
                    QString kind;
                    {
                        std::lock_guard lock(m_mutex);
                        kind = m_inbound.value(mid).kind;
                    }
                    if (!kind.isEmpty()) {
                        m_listener.track({ QStringLiteral("%1-%2").arg(kind, mid), kind, mid,
                            streamOfMid(sdp, mid) });
                    }
                }
            }
            done(error);
        });
    });
    g_signal_emit_by_name(
        m_webrtc, local ? "set-local-description" : "set-remote-description", desc, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(desc);
}

QStringList GstSfuConnection::reviveOffered(const GstSDPMessage* offer)
{
    // Janus hands an ended subscription's m-line, mid and all, to the next subscription.
    QStringList revived;
    for (guint i = 0; i < gst_sdp_message_medias_len(offer); ++i) {
        const GstSDPMedia* media = gst_sdp_message_get_media(offer, i);
        const char* mid = gst_sdp_media_get_attribute_val(media, "mid");
        bool sends = false;
        for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
            const GstSDPAttribute* attr = gst_sdp_media_get_attribute(media, a);
            sends = sends || g_strcmp0(attr->key, "sendonly") == 0
                || g_strcmp0(attr->key, "sendrecv") == 0;
        }
        if (!mid || gst_sdp_media_get_port(media) == 0 || !sends) {
            continue;
        }
        for (qsizetype k = 0; k < m_stopped.size(); ++k) {
            GstWebRTCRTPTransceiver* t = m_stopped[k];
            const bool ours = std::any_of(m_sends.cbegin(), m_sends.cend(),
                [t](const Send& s) { return s.transceiver == t; });
            if (ours || midOf(t) != QString::fromUtf8(mid)) {
                continue;
            }
            g_object_set(t, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, nullptr);
            gst_object_unref(m_stopped.takeAt(k));
            revived << QString::fromUtf8(mid);
            break;
        }
    }
    return revived;
}

void GstSfuConnection::setLocalDescription(const QString& type, const QString& sdp, Done done)
{
    describe(type, sdp, true, std::move(done));
}

void GstSfuConnection::setRemoteDescription(const QString& type, const QString& sdp, Done done)
{
    describe(type, sdp, false, std::move(done));
}

QString GstSfuConnection::localDescription() const
{
    if (!m_webrtc) {
        return {};
    }
    GstWebRTCSessionDescription* desc = nullptr;
    g_object_get(m_webrtc, "local-description", &desc, nullptr);
    QString out = sdpText(desc);
    if (desc) {
        gst_webrtc_session_description_free(desc);
    }
    return out;
}

SfuRtcConnection::State GstSfuConnection::state() const
{
    if (!m_webrtc) {
        return State::Closed;
    }
    GstWebRTCPeerConnectionState s = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(m_webrtc, "connection-state", &s, nullptr);
    return static_cast<State>(s);
}

bool GstSfuConnection::stop(const QString& mid)
{
    if (!m_webrtc || mid.isEmpty()) {
        return false;
    }
    bool found = false;
    const auto list = transceiversOf(m_webrtc);
    for (GstWebRTCRTPTransceiver* t : list) {
        if (midOf(t) != mid || m_stopped.contains(t)) {
            continue;
        }
        found = true;
        // webrtcbin cannot stop a transceiver: it goes inactive and sends nothing more.
        g_object_set(t, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE, nullptr);
        m_stopped << GST_WEBRTC_RTP_TRANSCEIVER(gst_object_ref(t));
        for (Send& s : m_sends) {
            if (s.transceiver == t && !s.stopped && s.source) {
                s.stopped = true;
                takeOutSource(m_pipeline, s.source, s.encode);
                s.source = nullptr;
            }
        }
    }
    unrefAll(list);
    return found;
}

QString GstSfuConnection::replaceSource(const QString& mid, const SfuSource& source)
{
    for (Send& s : m_sends) {
        if (s.stopped || midOf(s.transceiver) != mid) {
            continue;
        }
        QString error;
        GstElement* fresh = sourceBin(source, &error);
        if (!fresh) {
            return error;
        }
        // The old source's thread ends before it lets go of the encoder.
        takeOutSource(m_pipeline, s.source, s.encode);
        gst_bin_add(GST_BIN(m_pipeline), fresh);
        if (!gst_element_link(fresh, s.encode)) {
            gst_bin_remove(GST_BIN(m_pipeline), fresh);
            s.source = nullptr;
            s.stopped = true;
            return QStringLiteral("the new source does not link");
        }
        gst_element_sync_state_with_parent(fresh);
        s.source = fresh;
        s.trackId = source.trackId;
        return {};
    }
    return QStringLiteral("no sender has that mid");
}

void GstSfuConnection::setSourceEnabled(const QString& trackId, bool enabled)
{
    for (const Send& s : m_sends) {
        if (s.trackId != trackId || !s.source) {
            continue;
        }
        if (GstElement* vol = gst_bin_get_by_name(GST_BIN(s.source), "vol")) {
            g_object_set(vol, "mute", enabled ? FALSE : TRUE, nullptr);
            gst_object_unref(vol);
        }
    }
}

void GstSfuConnection::setVideoSink(const QString& mid, QObject* sink)
{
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
                if (it->level >= 0) {
                    r.values.insert(QStringLiteral("audioLevel"), it->level);
                }
            } else {
                r.values.insert(QStringLiteral("framesDecoded"), it->frames);
            }
            reports << r;
        }
    }
    QMetaObject::invokeMethod(
        &m_context, [done, reports] { done(reports); }, Qt::QueuedConnection);
}

int GstSfuConnection::onBusMessage(GstBus*, GstMessage* message, void*)
{
    // Nothing here waits on the bus, and a message left there holds the element it came from
    // (a source taken out by a swap, say) until the call ends: each is let go as it comes.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace vt::av
