#include "core/audio/backend/gst_webrtc_connection.h"

#include <QMetaObject>
#include <QUrl>

namespace vt::av {

using namespace rtc;

namespace {

// "stun:host:port" as webrtcbin wants it: "stun://host:port".
QString stunUri(const QString& url)
{
    const qsizetype colon = url.indexOf(u':');
    return url.left(colon) + QStringLiteral("://") + url.mid(colon + 1);
}

// "turn:host:port?transport=udp" with an account: "turn://user:pass@host:port?...".
QString turnUri(const QString& url, const QString& user, const QString& credential)
{
    const qsizetype colon = url.indexOf(u':');
    return url.left(colon) + QStringLiteral("://")
        + QString::fromLatin1(QUrl::toPercentEncoding(user)) + u':'
        + QString::fromLatin1(QUrl::toPercentEncoding(credential)) + u'@' + url.mid(colon + 1);
}

// The data a promise's change function owns: it may outlive the connection.
struct PromiseData {
    std::function<void(GstPromise*)> reply; // on GStreamer's thread
};

void promiseChanged(GstPromise* promise, gpointer data)
{
    static_cast<PromiseData*>(data)->reply(promise);
}

void promiseDataFree(gpointer data)
{
    delete static_cast<PromiseData*>(data);
}

GstPromise* makePromise(std::function<void(GstPromise*)> reply)
{
    return gst_promise_new_with_change_func(
        &promiseChanged, new PromiseData { std::move(reply) }, &promiseDataFree);
}

// The error a promise answered with, or empty; "closed" when webrtcbin stopped first.
QString promiseError(GstPromise* promise, const char* what)
{
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        return QStringLiteral("closed");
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

RtcConnection::State mappedState(GstWebRTCPeerConnectionState state)
{
    using State = RtcConnection::State;
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return State::New;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return State::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return State::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return State::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return State::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return State::Closed;
    }
    return State::New;
}

} // namespace

GstWebrtcConnection::GstWebrtcConnection(const RtcConfig& config, std::atomic<int>* live)
{
    m_guard->context = &m_context;
    m_pipeline = gst_pipeline_new(nullptr);
    m_webrtc = make("webrtcbin");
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
    countAlive(m_webrtc, live);
    gst_util_set_object_arg(G_OBJECT(m_webrtc), "bundle-policy", "max-bundle");
    // No ICE over TCP: libnice 0.1.21 aborts the process (conncheck.c:987, a nominated pair
    // whose state it changed itself) when a peer's "tcptype active" candidates connect to our
    // passive ones from two addresses, as a browser does whose checks come before its answer.
    // Calls go over UDP, or through TURN (over UDP or TCP) where UDP is blocked.
    GstWebRTCICE* ice = nullptr;
    g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        g_object_set(ice, "ice-tcp", FALSE, nullptr);
        gst_object_unref(ice);
    }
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
}

GstWebrtcConnection::~GstWebrtcConnection()
{
    shutdown();
    if (m_pipeline) {
        gst_object_unref(m_pipeline);
    }
    m_completions.closeAll();
}

void GstWebrtcConnection::start(const char* startError)
{
    if (!m_webrtc) {
        return;
    }
    connectWebrtc(
        "notify::connection-state", G_CALLBACK(&GstWebrtcConnection::onStateNotify), this);
    connectWebrtc(
        "notify::ice-gathering-state", G_CALLBACK(&GstWebrtcConnection::onGatheringNotify), this);
    connectWebrtc("on-ice-candidate", G_CALLBACK(&GstWebrtcConnection::onIceCandidate), this);
    connectWebrtc("pad-added", G_CALLBACK(&GstWebrtcConnection::onPadAdded), this);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus,
        reinterpret_cast<GstBusSyncHandler>(&GstWebrtcConnection::onBusMessage), this, nullptr);
    gst_object_unref(bus);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        m_buildError = QString::fromUtf8(startError);
    }
}

void GstWebrtcConnection::shutdown()
{
    if (m_shut) {
        return;
    }
    m_shut = true;
    {
        std::lock_guard lock(m_guard->mutex);
        m_guard->context = nullptr;
    }
    if (!m_pipeline) {
        return;
    }
    // NULL joins the streaming threads: nothing calls back after it.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    for (const gulong handler : m_handlers) {
        g_signal_handler_disconnect(m_webrtc, handler);
    }
    m_handlers.clear();
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
}

void GstWebrtcConnection::connectWebrtc(const char* signal, GCallback callback, gpointer data)
{
    if (m_webrtc) {
        m_handlers.push_back(g_signal_connect(m_webrtc, signal, callback, data));
    }
}

void GstWebrtcConnection::post(std::function<void()> event)
{
    std::lock_guard lock(m_guard->mutex);
    if (m_guard->context) {
        QMetaObject::invokeMethod(m_guard->context, std::move(event), Qt::QueuedConnection);
    }
}

rtc::Completions::OpPtr GstWebrtcConnection::owe(std::function<void(const QString& error)> fail)
{
    return m_completions.open(std::move(fail));
}

void GstWebrtcConnection::busMessage(GstMessage*) { }

void GstWebrtcConnection::setListener(Listener listener)
{
    m_listener = std::move(listener);
}

void GstWebrtcConnection::onStateNotify(GstElement* webrtc, GParamSpec*, gpointer self)
{
    auto* c = static_cast<GstWebrtcConnection*>(self);
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    const State mapped = mappedState(state);
    c->post([c, mapped] {
        if (c->m_listener.state) {
            c->m_listener.state(mapped);
        }
    });
}

void GstWebrtcConnection::onGatheringNotify(GstElement* webrtc, GParamSpec*, gpointer self)
{
    auto* c = static_cast<GstWebrtcConnection*>(self);
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    const bool complete = state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE;
    c->post([c, complete] {
        if (c->m_listener.gathering) {
            c->m_listener.gathering(complete);
        }
    });
}

void GstWebrtcConnection::onIceCandidate(
    GstElement*, unsigned mLine, char* candidate, gpointer self)
{
    // Runs on webrtcbin's thread with its lock held: copy the line and leave. The candidate
    // goes with its line index only; reading the transceivers here races their changes.
    auto* c = static_cast<GstWebrtcConnection*>(self);
    const QString text = QString::fromUtf8(candidate);
    c->post([c, mLine, text] {
        if (c->m_listener.candidate) {
            c->m_listener.candidate(int(mLine), QString(), text);
        }
    });
}

void GstWebrtcConnection::onPadAdded(GstElement*, GstPad* pad, gpointer self)
{
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC) {
        static_cast<GstWebrtcConnection*>(self)->remotePad(pad);
    }
}

int GstWebrtcConnection::onBusMessage(GstBus*, GstMessage* message, gpointer self)
{
    static_cast<GstWebrtcConnection*>(self)->busMessage(message);
    // A dropped message is the handler's to free: each one holds its element, so a message
    // kept would keep the pipeline and its threads alive after the call.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void GstWebrtcConnection::makeDescription(bool offer, SdpDone done)
{
    const auto op = owe([done](const QString& e) { done({}, e); });
    if (!m_webrtc) {
        Completions::fail(op, m_buildError);
        return;
    }
    const char* what = offer ? "create-offer" : "create-answer";
    GstPromise* promise = makePromise([op, done, offer, what](GstPromise* p) {
        const QString error = promiseError(p, what);
        QString sdp;
        if (error.isEmpty()) {
            GstWebRTCSessionDescription* made = nullptr;
            gst_structure_get(gst_promise_get_reply(p), offer ? "offer" : "answer",
                GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &made, nullptr);
            if (made) {
                sdp = sdpText(made->sdp);
                gst_webrtc_session_description_free(made);
            }
        }
        Completions::finish(op, [done, sdp, error] { done(sdp, error); });
    });
    g_signal_emit_by_name(m_webrtc, what, nullptr, promise);
    gst_promise_unref(promise);
}

void GstWebrtcConnection::applyDescription(bool local, const QString& type, GstSDPMessage* message,
    Done done, std::function<void()> applied)
{
    const auto op = owe(done);
    if (!m_webrtc || !message) {
        if (message) {
            gst_sdp_message_free(message);
        }
        Completions::fail(
            op, m_webrtc ? QStringLiteral("the description does not parse") : m_buildError);
        return;
    }
    GstWebRTCSessionDescription* described = gst_webrtc_session_description_new(
        type == u"offer" ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    const char* what = local ? "set-local-description" : "set-remote-description";
    GstPromise* promise = makePromise([guard = m_guard, op, done, applied, what](GstPromise* p) {
        const QString error = promiseError(p, what);
        if (error.isEmpty() && applied) {
            std::lock_guard lock(guard->mutex);
            if (guard->context) {
                QMetaObject::invokeMethod(guard->context, applied, Qt::QueuedConnection);
            }
        }
        Completions::finish(op, [done, error] { done(error); });
    });
    g_signal_emit_by_name(m_webrtc, what, described, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(described);
}

GstWebRTCSessionDescription* GstWebrtcConnection::description(bool local) const
{
    if (!m_webrtc) {
        return nullptr;
    }
    GstWebRTCSessionDescription* out = nullptr;
    g_object_get(m_webrtc, local ? "local-description" : "remote-description", &out, nullptr);
    return out;
}

QString GstWebrtcConnection::localDescription() const
{
    GstWebRTCSessionDescription* d = description(true);
    QString out = d ? sdpText(d->sdp) : QString();
    if (d) {
        gst_webrtc_session_description_free(d);
    }
    return out;
}

RtcConnection::State GstWebrtcConnection::state() const
{
    if (!m_webrtc) {
        return State::Closed;
    }
    GstWebRTCPeerConnectionState s = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(m_webrtc, "connection-state", &s, nullptr);
    return mappedState(s);
}

} // namespace vt::av
