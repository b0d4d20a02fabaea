#include "core/audio/backend/gst_sfu_connection.h"

#include <QByteArray>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vt::av {

namespace {

// How often a waiting description looks whether the senders' formats are known, and how long
// it waits for a source that does not start.
constexpr int kSenderCheckMs = 10;
constexpr int kSenderWaitMs = 10'000;
// A video that decodes no picture asks its sender for a key frame this often, this many times
// (an SFU lets at most one request a second through to the sender).
constexpr int kKeyFrameAskMs = 1000;
constexpr int kKeyFrameAsks = 10;

// The ICE agent keeps the pair alive with requests that want an answer, so a server that
// went away fails the connection instead of leaving it connected to nobody.
void askKeepaliveAnswers(GstElement* webrtc)
{
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(webrtc));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            auto* element = GST_ELEMENT(g_value_get_object(&item));
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "agent")) {
                GObject* agent = nullptr;
                g_object_get(element, "agent", &agent, nullptr);
                if (agent
                    && g_object_class_find_property(
                        G_OBJECT_GET_CLASS(agent), "keepalive-conncheck")) {
                    g_object_set(agent, "keepalive-conncheck", TRUE, nullptr);
                }
                if (agent) {
                    g_object_unref(agent);
                }
            }
            g_value_reset(&item);
            break;
        }
        case GST_ITERATOR_RESYNC:
            gst_iterator_resync(it);
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

} // namespace

std::atomic<int> GstSfuConnection::s_live { 0 };
std::atomic<int> GstSfuConnection::s_liveSources { 0 };

using rtc::directionName;
using rtc::transceiversOf;
using rtc::unrefAll;

GstSfuConnection::GstSfuConnection(const RtcConfig& config)
    : GstWebrtcConnection(config, &s_live)
{
    m_senderCheck.setInterval(kSenderCheckMs);
    QObject::connect(
        &m_senderCheck, &QTimer::timeout, &m_senderCheck, [this] { describeWaiting(); });
    m_keyFrames.setInterval(kKeyFrameAskMs);
    QObject::connect(&m_keyFrames, &QTimer::timeout, &m_keyFrames, [this] { askKeyFrames(); });
    if (m_webrtc) {
        connectWebrtc(
            "notify::ice-connection-state", G_CALLBACK(&GstSfuConnection::onIceStateNotify), this);
    }
    start("the pipeline does not start");
}

void GstSfuConnection::onIceStateNotify(GstElement* webrtc, GParamSpec*, gpointer)
{
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    if (state == GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED
        || state == GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED) {
        askKeepaliveAnswers(webrtc);
    }
}

GstSfuConnection::~GstSfuConnection()
{
    shutdown();
    for (Send& s : m_sends) {
        if (s.transceiver) {
            gst_object_unref(s.transceiver);
        }
        if (s.input) {
            gst_object_unref(s.input);
        }
    }
    unrefAll(m_stopped);
}

bool GstSfuConnection::requestKeyFrame(const QString& mid)
{
    quint32 ssrc = 0;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_inbound.find(mid);
        if (it == m_inbound.end() || it->kind != u"video" || it->ended || !m_webrtc) {
            return false;
        }
        it->keyFrameAsks = kKeyFrameAsks;
        ssrc = it->ssrc;
    }
    m_keyFrames.start();
    if (ssrc == 0) {
        return true; // asked again once packets name their sender
    }
    // A picture loss indication (no "all-headers": not a full intra request) for that
    // stream, handed to the receive session itself: the request a depayloader sends
    // upstream does not get past webrtcbin's receive chain.
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(m_webrtc), "rtpbin");
    GstElement* session = nullptr;
    if (rtpbin) {
        g_signal_emit_by_name(rtpbin, "get-session", 0U, &session);
    }
    GstPad* out = session ? gst_element_get_static_pad(session, "recv_rtp_src") : nullptr;
    if (out) {
        gst_pad_send_event(out,
            gst_event_new_custom(GST_EVENT_CUSTOM_UPSTREAM,
                gst_structure_new("GstForceKeyUnit", "running-time", GST_TYPE_CLOCK_TIME,
                    GST_CLOCK_TIME_NONE, "all-headers", G_TYPE_BOOLEAN, FALSE, "ssrc", G_TYPE_UINT,
                    guint(ssrc), nullptr)));
        gst_object_unref(out);
    }
    if (session) {
        gst_object_unref(session);
    }
    if (rtpbin) {
        gst_object_unref(rtpbin);
    }
    return true;
}

void GstSfuConnection::askKeyFrames()
{
    QStringList owed;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_inbound.begin(); it != m_inbound.end(); ++it) {
            if (it->keyFrameAsks > 0 && !it->ended) {
                owed << it.key();
            }
        }
    }
    int asked = 0;
    for (const QString& mid : std::as_const(owed)) {
        int left = 0;
        {
            std::lock_guard lock(m_mutex);
            left = m_inbound.value(mid).keyFrameAsks - 1;
        }
        if (left > 0 && requestKeyFrame(mid)) {
            std::lock_guard lock(m_mutex);
            m_inbound[mid].keyFrameAsks = left;
            ++asked;
        } else {
            std::lock_guard lock(m_mutex);
            m_inbound[mid].keyFrameAsks = 0;
        }
    }
    if (asked == 0) {
        m_keyFrames.stop();
    }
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

QList<RtcTransceiver> GstSfuConnection::transceivers(QString* error) const
{
    QList<RtcTransceiver> out;
    if (!m_webrtc) {
        if (error) {
            *error = m_buildError;
        }
        return out;
    }
    const auto list = transceiversOf(m_webrtc);
    for (GstWebRTCRTPTransceiver* t : list) {
        RtcTransceiver r;
        r.mid = midOf(t, int(list.indexOf(t)));
        GstWebRTCRTPTransceiverDirection d = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_NONE;
        g_object_get(t, "direction", &d, nullptr);
        r.direction = directionName(d);
        for (const Send& s : m_sends) {
            if (s.transceiver == t) {
                r.kind = s.kind;
                r.senderTrackId = s.stopped ? QString() : s.trackId;
                r.senderHasTrack = !r.senderTrackId.isEmpty();
            }
        }
        out << r;
    }
    unrefAll(list);
    return out;
}

void GstSfuConnection::createOffer(SdpDone done)
{
    describeWhenSendersKnown(true, std::move(done));
}

void GstSfuConnection::createAnswer(SdpDone done)
{
    describeWhenSendersKnown(false, std::move(done));
}

// A sender whose first caps have not reached webrtcbin is described by its codec preferences
// alone: no SSRC, and an SFU drops what then flows. A loaded machine may take seconds to start
// a pipeline, so the description waits for them (a source that never starts is described as
// it is, after a while). Descriptions keep the order asked.
void GstSfuConnection::describeWhenSendersKnown(bool offer, SdpDone done)
{
    if (m_waiting.isEmpty() && sendersKnown()) {
        describe(offer, std::move(done));
        return;
    }
    auto op = owe([done](const QString& error) { done({}, error); });
    m_waiting.append({ offer, std::move(done), QDeadlineTimer(kSenderWaitMs), std::move(op) });
    m_senderCheck.start();
}

void GstSfuConnection::describe(bool offer, SdpDone done)
{
    if (offer && m_webrtc) {
        preferRemoteCodecs();
    }
    makeDescription(offer, std::move(done));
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
        // The wait's own completion passes to the description's, which answers from here on.
        if (rtc::Completions::handOver(next.op)) {
            describe(next.offer, std::move(next.done));
        }
    }
    if (m_waiting.isEmpty()) {
        m_senderCheck.stop();
    }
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

void GstSfuConnection::describe(const QString& type, const QString& sdp, bool local, Done done)
{
    GstSDPMessage* message = m_webrtc ? rtc::parseSdp(sdp) : nullptr;
    const auto revived = message && !local && type == u"offer" ? reviveOffered(message)
                                                               : QList<QPair<QString, QString>>();
    // webrtcbin keeps a revived transceiver's pad (and our decoder behind it) and feeds it the
    // new stream: no pad comes, so its track is announced once the offer is applied.
    std::function<void()> applied = [this, revived] {
        orderFeedback();
        if (!revived.isEmpty()) {
            announceRevived(revived);
        }
    };
    applyDescription(local, type, message, std::move(done), std::move(applied));
}

namespace {

quint32 readWord(const guint8* at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}

// The stream that the feedback of a compound RTCP packet is about: a key-frame request (PLI,
// FIR) before a loss report (NACK); 0 for none. `report`: the offset of its SR or RR.
quint32 feedbackStream(const guint8* data, gsize size, gsize* report)
{
    constexpr guint8 kSenderReport = 200;
    constexpr guint8 kReceiverReport = 201;
    constexpr guint8 kTransportFeedback = 205; // NACK is format 1
    constexpr guint8 kPayloadFeedback = 206; // PLI is format 1, FIR format 4
    *report = size;
    quint32 wanted = 0;
    int rank = 3; // 0: PLI or FIR, 1: NACK
    for (gsize at = 0; at + 4 <= size;) {
        const guint8 format = data[at] & 0x1f;
        const guint8 type = data[at + 1];
        const gsize length = (gsize((data[at + 2] << 8) | data[at + 3]) + 1) * 4;
        if (at + length > size) {
            return 0;
        }
        if ((type == kSenderReport || type == kReceiverReport) && *report == size) {
            *report = at;
        } else if (type == kPayloadFeedback && format == 1 && length >= 12 && rank > 0) {
            wanted = readWord(data + at + 8);
            rank = 0;
        } else if (type == kPayloadFeedback && format == 4 && length >= 20 && rank > 0) {
            wanted = readWord(data + at + 12); // FIR names its stream in its entry
            rank = 0;
        } else if (type == kTransportFeedback && format == 1 && length >= 12 && rank > 1) {
            wanted = readWord(data + at + 8);
            rank = 1;
        }
        at += length;
    }
    return *report == size ? 0 : wanted;
}

// A compound RTCP packet rewritten for an SFU that sends a stream's feedback where the
// packet's first report block points: its report starts with the block of the stream that
// the feedback is about (moved to the front or, in a report without blocks, an early one,
// added with nothing counted), and a full intra request (FIR) goes as a picture loss
// indication (PLI), which such an SFU passes on. Null when it stays as it is.
GstBuffer* feedbackStreamFirst(GstBuffer* buffer)
{
    constexpr gsize kBlock = 24;
    constexpr guint8 kPayloadFeedback = 206;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return nullptr;
    }
    gsize report = 0;
    const quint32 wanted = feedbackStream(map.data, map.size, &report);
    if (wanted == 0) {
        gst_buffer_unmap(buffer, &map);
        return nullptr;
    }
    QByteArray out;
    out.reserve(qsizetype(map.size + kBlock));
    bool changed = false;
    for (gsize at = 0; at + 4 <= map.size;) {
        const gsize length = (gsize((map.data[at + 2] << 8) | map.data[at + 3]) + 1) * 4;
        const auto* part = reinterpret_cast<const char*>(map.data + at);
        const guint8 format = map.data[at] & 0x1f;
        if (at == report) {
            const gsize head = map.data[at + 1] == 200 ? 28 : 8;
            const int count = format;
            QByteArray rewritten(part, qsizetype(length));
            int found = -1;
            for (int i = 0; i < count && head + gsize(i + 1) * kBlock <= length; ++i) {
                const auto* block = reinterpret_cast<const guint8*>(rewritten.constData()) + head
                    + gsize(i) * kBlock;
                found = found < 0 && readWord(block) == wanted ? i : found;
            }
            if (found > 0) {
                char* blocks = rewritten.data() + head;
                char first[kBlock];
                std::memcpy(first, blocks, kBlock);
                std::memcpy(blocks, blocks + gsize(found) * kBlock, kBlock);
                std::memcpy(blocks + gsize(found) * kBlock, first, kBlock);
                changed = true;
            } else if (count == 0 && head <= length) {
                QByteArray block(kBlock, '\0');
                for (int i = 0; i < 4; ++i) {
                    block[i] = char(wanted >> (24 - 8 * i));
                }
                rewritten.insert(qsizetype(head), block);
                const guint words = guint(rewritten.size() / 4 - 1);
                rewritten[0] = char((guint8(rewritten[0]) & 0xe0) | 1);
                rewritten[2] = char(words >> 8);
                rewritten[3] = char(words);
                changed = true;
            }
            out += rewritten;
        } else if (map.data[at + 1] == kPayloadFeedback && format == 4 && length >= 20) {
            // PLI: the header, our SSRC, and the stream the FIR's entry names.
            QByteArray pli(part, 12);
            pli[0] = char((guint8(pli[0]) & 0xe0) | 1);
            pli[2] = 0;
            pli[3] = 2;
            std::memcpy(pli.data() + 8, part + 12, 4);
            out += pli;
            changed = true;
        } else {
            out += QByteArray(part, qsizetype(length));
        }
        at += length;
    }
    GstBuffer* rewritten = nullptr;
    if (changed) {
        rewritten = gst_buffer_new_allocate(nullptr, gsize(out.size()), nullptr);
        gst_buffer_fill(rewritten, 0, out.constData(), gsize(out.size()));
        gst_buffer_copy_into(
            rewritten, buffer, GstBufferCopyFlags(GST_BUFFER_COPY_METADATA), 0, -1);
    }
    gst_buffer_unmap(buffer, &map);
    return rewritten;
}

GstPadProbeReturn onOutgoingRtcp(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (GstBuffer* changed = buffer ? feedbackStreamFirst(buffer) : nullptr) {
        gst_buffer_unref(buffer);
        GST_PAD_PROBE_INFO_DATA(info) = changed;
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

void GstSfuConnection::orderFeedback()
{
    // One session carries every stream (max-bundle), and each report it sends starts with
    // the block of whichever stream comes first. An SFU that tells which stream a packet is
    // about by that first block took our key-frame requests and losses for that stream's,
    // often a sound's, and passed them on to no one: the stream they name goes first.
    if (m_feedbackOrdered || !m_webrtc) {
        return;
    }
    GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(m_webrtc), "rtpbin");
    GstPad* out = rtpbin ? gst_element_get_static_pad(rtpbin, "send_rtcp_src_0") : nullptr;
    if (out) {
        gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, &onOutgoingRtcp, nullptr, nullptr);
        m_feedbackOrdered = true;
        gst_object_unref(out);
    }
    if (rtpbin) {
        gst_object_unref(rtpbin);
    }
}

void GstSfuConnection::announceRevived(const QList<QPair<QString, QString>>& revived)
{
    for (const auto& [mid, stream] : revived) {
        QString kind;
        {
            std::lock_guard lock(m_mutex);
            kind = m_inbound.value(mid).kind;
        }
        // The revived video starts with the new sender's next key frame: asked for at once.
        if (kind == u"video") {
            requestKeyFrame(mid);
        }
        if (!kind.isEmpty() && m_listener.track) {
            m_listener.track(trackOf(kind, mid, stream));
        }
    }
}

namespace {

// The fields of webrtcbin 1.22's transceiver up to its negotiated direction, as its private
// header lays them out.
struct TransceiverHead {
    GstObject parent;
    guint mline;
    gchar* mid;
    gboolean stopped;
    gpointer sender;
    gpointer receiver;
    GstWebRTCRTPTransceiverDirection direction;
    GstWebRTCRTPTransceiverDirection currentDirection;
};

} // namespace

void GstSfuConnection::forgetNegotiatedDirection(GstWebRTCRTPTransceiver* t)
{
    // webrtcbin 1.22 refuses to take a negotiated section from inactive back to receiving
    // ("transceiver direction changes are not implemented"), which is what a section the
    // SFU hands on needs. A section never negotiated takes any direction: the revived one
    // forgets its last. Written only where every field read through the properties matches
    // the layout, so another webrtcbin is left as it is (and the room rebuilds instead).
    // (Its "current-direction" property does not tell the field webrtcbin compares.)
    guint mline = G_MAXUINT;
    gchar* mid = nullptr;
    GstWebRTCRTPTransceiverDirection direction = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_NONE;
    g_object_get(t, "mlineindex", &mline, "mid", &mid, "direction", &direction, nullptr);
    auto* head = reinterpret_cast<TransceiverHead*>(t);
    const bool matches = head->mline == mline && mid && g_strcmp0(head->mid, mid) == 0
        && head->direction == direction
        && direction == GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY
        && head->currentDirection >= GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_NONE
        && head->currentDirection <= GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
    g_free(mid);
    if (matches) {
        GST_OBJECT_LOCK(t);
        head->currentDirection = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_NONE;
        GST_OBJECT_UNLOCK(t);
    }
}

QList<QPair<QString, QString>> GstSfuConnection::reviveOffered(const GstSDPMessage* offer)
{
    // Janus hands an ended subscription's m-line, mid and all, to the next subscription.
    QList<QPair<QString, QString>> revived;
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
            forgetNegotiatedDirection(t);
            gst_object_unref(m_stopped.takeAt(k));
            {
                std::lock_guard lock(m_mutex);
                if (const auto in = m_inbound.find(QString::fromUtf8(mid)); in != m_inbound.end()) {
                    in->ended = false;
                }
            }
            revived.append(
                { QString::fromUtf8(mid), rtc::streamOfMid(offer, QString::fromUtf8(mid)) });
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

} // namespace vt::av
