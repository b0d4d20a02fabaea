#include "core/audio/backend/gst_peer_connection.h"

#include "core/audio/backend/gst_rtc_common.h"

#include <cstring>
#include <memory>

// The computer's sound shared with a screen: sent on the spare audio sender that every offer
// carries, or in place of the microphone where the peer's offer had no spare.
namespace vt::av {

using namespace rtc;

namespace {

// A source built from a description, as a bin whose src pad ends the description's chain.
GstElement* soundSource(const QString& description, QString* error)
{
    GError* e = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &e);
    // A description that parses only in part (a property that does not exist) is refused.
    if (!bin || e) {
        *error = errorText(e, "the sound source does not build");
        if (bin) {
            gst_object_unref(gst_object_ref_sink(bin));
            bin = nullptr;
        }
    }
    g_clear_error(&e);
    return bin;
}

// Starts `source` inside `parent`, feeding `head`, and waits briefly for its first buffer: a
// sound server without such a device fails only once it streams. False when it does not flow.
bool startSource(GstElement* parent, GstElement* source, GstElement* head)
{
    gst_bin_add(GST_BIN(parent), source);
    if (!gst_element_link(source, head)) {
        return false;
    }
    auto flowing = std::make_shared<std::atomic<bool>>(false);
    GstPad* out = gst_element_get_static_pad(source, "src");
    if (out) {
        gst_pad_add_probe(
            out, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
                (*static_cast<std::shared_ptr<std::atomic<bool>>*>(data))->store(true);
                return GST_PAD_PROBE_REMOVE;
            },
            new std::shared_ptr<std::atomic<bool>>(flowing),
            [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<bool>>*>(data); });
        gst_object_unref(out);
    }
    if (gst_element_sync_state_with_parent(source) == FALSE
        || gst_element_get_state(source, nullptr, nullptr, 0) == GST_STATE_CHANGE_FAILURE) {
        return false;
    }
    for (int i = 0; i < 600 && !flowing->load(); ++i) {
        g_usleep(5000);
    }
    return flowing->load();
}

// Makes `queue` never hold the thread that feeds it. Until the transport is up webrtcbin
// holds back what a sender sends, and with it the queue's own thread: a full queue would then
// hold the source's thread, and so would a serialized query (the source's allocation query)
// that waits in the queue, so stopping the source would wait for ever. The queue drops its
// oldest sound instead, and such queries are answered at its door. (Flushing instead would
// reach the connection, which all senders share.)
void neverHold(GstElement* queue)
{
    if (g_object_get_data(G_OBJECT(queue), "vt-never-hold")) {
        return;
    }
    g_object_set_data(G_OBJECT(queue), "vt-never-hold", queue);
    gst_util_set_object_arg(G_OBJECT(queue), "leaky", "downstream");
    if (GstPad* in = gst_element_get_static_pad(queue, "sink")) {
        gst_pad_add_probe(
            in, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM,
            [](GstPad*, GstPadProbeInfo* info, gpointer) -> GstPadProbeReturn {
                return GST_QUERY_IS_SERIALIZED(GST_PAD_PROBE_INFO_QUERY(info))
                    ? GST_PAD_PROBE_HANDLED
                    : GST_PAD_PROBE_OK;
            },
            nullptr, nullptr);
        gst_object_unref(in);
    }
    // A capacity change wakes a chain waiting on a full queue, which then drops and goes on.
    guint buffers = 0;
    g_object_get(queue, "max-size-buffers", &buffers, nullptr);
    g_object_set(queue, "max-size-buffers", buffers, nullptr);
}

// The queues of a chain.
QList<GstElement*> queuesOf(GstElement* bin)
{
    QList<GstElement*> out;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && std::strcmp(GST_OBJECT_NAME(factory), "queue") == 0) {
            out << element; // held by the chain
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return out;
}

// The element that feeds a chain's first element from outside: the one source of `bin`.
GstElement* sourceOf(GstElement* bin)
{
    GstElement* found = nullptr;
    GstIterator* it = gst_bin_iterate_sources(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        found = GST_ELEMENT(g_value_get_object(&item));
        gst_object_ref(found);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

} // namespace

QString GstPeerConnection::linkSpare(GstWebRTCRTPTransceiver* existing, QString* senderId)
{
    if (m_spare.transceiver) {
        *senderId = senderIdOf(m_spare.transceiver);
        return {};
    }
    GstElement* bin = gst_bin_new(nullptr);
    GstElement* convert = make("audioconvert");
    GstElement* resample = make("audioresample");
    GstElement* queue = make("queue");
    GstElement* encoder = make("opusenc");
    GstElement* pay = make("rtpopuspay");
    if (!convert || !resample || !queue || !encoder || !pay) {
        gst_object_unref(bin);
        return QStringLiteral("an Opus element is missing");
    }
    const quint32 ssrc = newSsrc();
    g_object_set(pay, "pt", kOpusPayload, "ssrc", guint(ssrc), nullptr);
    // The sound is taken off again whether or not the call has connected by then.
    neverHold(queue);
    gst_bin_add_many(GST_BIN(bin), convert, resample, queue, encoder, pay, nullptr);
    gst_element_link_many(convert, resample, queue, encoder, pay, nullptr);
    GstPad* inner = gst_element_get_static_pad(pay, "src");
    GstPad* ghost = gst_ghost_pad_new("src", inner);
    gst_object_unref(inner);
    gst_element_add_pad(bin, ghost);
    gst_bin_add(GST_BIN(m_pipeline), bin);
    // A transceiver of the remote offer is asked for by its section's index.
    GstPad* sink = nullptr;
    if (existing) {
        guint index = G_MAXUINT;
        g_object_get(existing, "mlineindex", &index, nullptr);
        GstPadTemplate* templ
            = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(m_webrtc), "sink_%u");
        const QByteArray name = QByteArrayLiteral("sink_") + QByteArray::number(index);
        sink = index == G_MAXUINT
            ? nullptr
            : gst_element_request_pad(m_webrtc, templ, name.constData(), nullptr);
    } else {
        sink = gst_element_request_pad_simple(m_webrtc, "sink_%u");
    }
    GstWebRTCRTPTransceiver* t = nullptr;
    if (sink) {
        g_object_get(sink, "transceiver", &t, nullptr);
    }
    if (!t || gst_pad_link(ghost, sink) != GST_PAD_LINK_OK) {
        if (sink) {
            gst_element_release_request_pad(m_webrtc, sink);
            gst_object_unref(sink);
        }
        if (t) {
            gst_object_unref(t);
        }
        removeStopped(m_pipeline, bin);
        return QStringLiteral("webrtcbin gives no spare audio sender");
    }
    gst_object_unref(sink);
    // The peer tells this section from the microphone's (same payload type) by its SSRC.
    GstCaps* caps = withSsrc(opusCaps(), ssrc);
    g_object_set(t, "codec-preferences", caps, nullptr);
    gst_caps_unref(caps);
    gst_util_set_object_arg(G_OBJECT(t), "direction", "sendrecv");
    gst_element_sync_state_with_parent(bin);
    m_spare.bin = bin;
    m_spare.pay = pay;
    m_spare.ssrc = ssrc;
    m_spare.head = convert;
    m_spare.out = GST_PAD(gst_object_ref(ghost));
    m_spare.transceiver = t;
    *senderId = senderIdOf(t);
    return {};
}

QString GstPeerConnection::setSpareAudioSource(const QString& description)
{
    if (!m_spare.bin) {
        return QStringLiteral("no spare audio sender");
    }
    if (GstElement* old = std::exchange(m_spare.source, nullptr)) {
        removeStopped(m_spare.bin, old);
    }
    if (description.trimmed().isEmpty()) {
        return {};
    }
    QString error;
    GstElement* next = soundSource(description, &error);
    if (!next) {
        return error;
    }
    if (!startSource(m_spare.bin, next, m_spare.head)) {
        removeStopped(m_spare.bin, next);
        return QStringLiteral("the computer's sound does not start (%1)").arg(description);
    }
    m_spare.source = next;
    return {};
}

GstElement* GstPeerConnection::makeMicrophone() const
{
    GstElement* source = make(m_devices.audioSource.toUtf8().constData());
    if (!source) {
        return nullptr;
    }
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "is-live")) {
        g_object_set(source, "is-live", TRUE, nullptr);
    }
    if (m_devices.audioSource == u"audiotestsrc") {
        g_object_set(source, "wave", 0 /* sine */, "freq", 440.0, "volume", 0.3, nullptr);
    }
    return source;
}

QString GstPeerConnection::replaceMicrophoneSource(const QString& description)
{
    GstElement* bin = nullptr;
    for (const Local& local : m_locals) {
        bin = local.kind == u"audio" && local.bin ? local.bin : bin;
    }
    if (!bin) {
        return QStringLiteral("no microphone track");
    }
    // Until the transport is up webrtcbin holds the microphone's chain, queries included, and
    // its source could not be stopped; the sound takes its place only on a connected call.
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(m_webrtc, "connection-state", &state, nullptr);
    if (state != GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
        return QStringLiteral("the call has not connected yet");
    }
    GstElement* old = sourceOf(bin);
    GstPad* oldOut = old ? gst_element_get_static_pad(old, "src") : nullptr;
    GstPad* headIn = oldOut ? gst_pad_get_peer(oldOut) : nullptr;
    GstElement* head = headIn ? gst_pad_get_parent_element(headIn) : nullptr;
    if (oldOut) {
        gst_object_unref(oldOut);
    }
    if (headIn) {
        gst_object_unref(headIn);
    }
    const auto release = [&] {
        if (head) {
            gst_object_unref(head);
        }
        if (old) {
            gst_object_unref(old);
        }
    };
    if (!head) {
        release();
        return QStringLiteral("the microphone is not linked");
    }
    QString error;
    GstElement* next
        = description.trimmed().isEmpty() ? makeMicrophone() : soundSource(description, &error);
    if (!next) {
        release();
        return error.isEmpty() ? QStringLiteral("microphone device not found") : error;
    }
    // The old source stops first; it goes back when the new one does not start.
    for (GstElement* queue : queuesOf(bin)) {
        neverHold(queue);
    }
    stopHeld(old);
    gst_element_unlink(old, head);
    if (!startSource(bin, next, head)) {
        removeStopped(bin, next);
        gst_element_link(old, head);
        gst_element_set_locked_state(old, FALSE);
        gst_element_sync_state_with_parent(old);
        release();
        return QStringLiteral("the sound source does not start (%1)")
            .arg(description.isEmpty() ? m_devices.audioSource : description);
    }
    removeStopped(bin, old);
    release();
    return {};
}

} // namespace vt::av
