#include "core/audio/backend/gst_sfu_connection.h"

#include <algorithm>
#include <cstdlib>

namespace vt::av {

namespace {

// How often a waiting description looks whether the senders' formats are known, and how long
// it waits for a source that does not start.
constexpr int kSenderCheckMs = 10;
constexpr int kSenderWaitMs = 10'000;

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
    start("the pipeline does not start");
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
    std::function<void()> applied;
    if (!revived.isEmpty()) {
        applied = [this, revived] { announceRevived(revived); };
    }
    applyDescription(local, type, message, std::move(done), std::move(applied));
}

void GstSfuConnection::announceRevived(const QList<QPair<QString, QString>>& revived)
{
    if (!m_listener.track) {
        return;
    }
    for (const auto& [mid, stream] : revived) {
        QString kind;
        {
            std::lock_guard lock(m_mutex);
            kind = m_inbound.value(mid).kind;
        }
        if (!kind.isEmpty()) {
            m_listener.track(trackOf(kind, mid, stream));
        }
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
            gst_object_unref(m_stopped.takeAt(k));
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
