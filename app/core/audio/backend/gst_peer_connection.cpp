/*
 * Runs one webrtcbin as the peer connection of a call: it makes and applies descriptions, passes
 * on candidates, finds room for a spare audio track and reports statistics. Local tracks are
 * linked before an offer or answer is made, and a remote description has its bundle credentials
 * evened out before it is applied. Where a callback is answered here, track first registers it
 * with its failure answer, and finish or Completions::fail then settles it. The list of local
 * tracks is shared state, read under m_mutex; the statistics reply works on a copy of the stream
 * kinds taken under that lock.
 */
#include "core/audio/backend/gst_peer_connection.h"

#include "core/audio/backend/gst_rtc_common.h"

#include <QSet>

#include <gst/sdp/sdp.h>

namespace vt::av {

using namespace rtc;

std::atomic<int> GstPeerConnection::s_live { 0 };

namespace {

// "bytes-received" → "bytesReceived".
QString camelCase(const char* name)
{
    QString out;
    bool upper = false;
    // `upper` lasts until the next ordinary character, so a run of separators counts as one and a
    // trailing separator adds nothing.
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

// The reply handler in stats compares reports against these exact strings ("codec", "transport",
// "candidate-pair", "inbound-rtp", "outbound-rtp"), so a changed spelling here must be changed
// there too. A value outside the list becomes "unknown".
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
    // The switch is on the fundamental type, so every registered enum type lands in the one
    // G_TYPE_ENUM case. A type without a case, such as a nested structure, gives an invalid
    // QVariant, which readReport leaves out.
    switch (G_TYPE_FUNDAMENTAL(type)) {
    case G_TYPE_BOOLEAN:
        return bool(g_value_get_boolean(v));
    case G_TYPE_INT:
        return g_value_get_int(v);
    case G_TYPE_UINT:
        // Widened to 64 bits so that values above 2147483647, common for an SSRC, stay positive;
        // stats narrows them to quint32 again.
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
        // The class must stay referenced while its value table is read. The nick is copied into a
        // QString before the reference is dropped, and a number the enum does not know gives an
        // empty string.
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
    // Starts at zero, which names no statistics type, so a structure without a "type" field is
    // reported as "unknown".
    GstWebRTCStatsType type {};
    gst_structure_get(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type, nullptr);
    report.type = statsTypeName(type);
    if (const char* id = gst_structure_get_string(s, "id")) {
        report.id = QString::fromUtf8(id);
    }
    const int n = gst_structure_n_fields(s);
    for (int i = 0; i < n; ++i) {
        const char* name = gst_structure_nth_field_name(s, i);
        // These two have fields of their own in the report and are not repeated among its values.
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

// The kind of a transceiver; one made for a section of the remote offer has none of its own
// yet, so its section's media says it.
QString kindOfSection(GstElement* webrtc, GstWebRTCRTPTransceiver* t)
{
    const QString own = kindOf(t);
    if (!own.isEmpty()) {
        return own;
    }
    // Starts out of range, so a transceiver not yet tied to a section fails the length check below
    // and the kind stays empty.
    guint index = G_MAXUINT;
    g_object_get(t, "mlineindex", &index, nullptr);
    GstWebRTCSessionDescription* remote = nullptr;
    // The property getter hands out a copy of the description, which has to be freed on the way
    // out.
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

// The data the statistics promise's change function owns.
struct StatsPromise {
    std::function<void(GstPromise*)> reply;
};

void statsChanged(GstPromise* promise, gpointer data)
{
    // Only calls the stored function. The object is deleted by statsPromiseFree, which the promise
    // runs when it lets go of its data.
    static_cast<StatsPromise*>(data)->reply(promise);
}

void statsPromiseFree(gpointer data)
{
    delete static_cast<StatsPromise*>(data);
}

} // namespace

GstPeerConnection::GstPeerConnection(const RtcConfig& config, const RtcDevices& devices)
    : GstWebrtcConnection(config, &s_live)
    , m_devices(devices)
    , m_remoteFrames(std::make_unique<FrameMailbox>())
    , m_localFrames(std::make_unique<FrameMailbox>())
{
    // Comes last, when the devices and both frame mailboxes are in place.
    start("the call pipeline does not start");
}

GstPeerConnection::~GstPeerConnection()
{
    // Runs before the references below are released, while the entries of m_locals are still
    // whole.
    shutdown();
    {
        std::lock_guard lock(m_mutex);
        // An entry may be only partly filled, so each pointer is tested before its reference is
        // dropped.
        for (Local& local : m_locals) {
            if (local.out) {
                gst_object_unref(local.out);
            }
            if (local.sink) {
                gst_object_unref(local.sink);
            }
            if (local.transceiver) {
                gst_object_unref(local.transceiver);
            }
        }
        m_locals.clear();
    }
    if (m_spare.out) {
        gst_object_unref(m_spare.out);
    }
    if (m_spare.transceiver) {
        gst_object_unref(m_spare.transceiver);
    }
    // What is still owed (the acquisition among it) answers "closed" as the wrapper goes.
}

std::shared_ptr<GstPeerConnection::Op> GstPeerConnection::track(
    std::function<void(const QString&)> fail)
{
    return owe(std::move(fail));
}

void GstPeerConnection::finish(const std::shared_ptr<Op>& op, std::function<void()> result)
{
    rtc::Completions::finish(op, std::move(result));
}

QList<RtcTransceiver> GstPeerConnection::transceivers(QString* error) const
{
    // Without a webrtcbin the list is empty and the reason is the error kept from building the
    // pipeline.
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
        // Stays null until a mid has been assigned; the QString is then empty, and g_free accepts
        // null.
        gchar* mid = nullptr;
        g_object_get(t, "direction", &direction, "mid", &mid, nullptr);
        r.direction = directionName(direction);
        r.mid = QString::fromUtf8(mid);
        g_free(mid);
        r.senderId = senderIdOf(t);
        for (const Local& local : m_locals) {
            // A track belongs to a transceiver when the pointers are equal. The spare is kept
            // outside m_locals, so it is checked separately and counts only once it has a source.
            r.senderHasTrack = r.senderHasTrack || local.transceiver == t;
        }
        r.senderHasTrack = r.senderHasTrack || (t == m_spare.transceiver && m_spare.source);
        out << r;
    }
    // The list holds a reference to each transceiver, so every path that fetched one has to end
    // here.
    unrefAll(list);
    return out;
}

QString GstPeerConnection::senderIdOf(GstWebRTCRTPTransceiver* transceiver) const
{
    GObject* sender = nullptr;
    g_object_get(transceiver, "sender", &sender, nullptr);
    // The id is the sender object's address in hexadecimal: 0x7f10 gives "sender-7f10", and no
    // sender gives "sender-0". It identifies the sender only while that object lives, and the
    // reference can be dropped at once since just the address is used.
    const QString id = QStringLiteral("sender-%1").arg(quintptr(sender), 0, 16);
    if (sender) {
        g_object_unref(sender);
    }
    return id;
}

QString GstPeerConnection::addSpareAudioTransceiver(QString* senderId)
{
    // Null means there is no existing transceiver to use, whereas adoptSpareAudio passes the one
    // it found. The returned text is the error, empty on success.
    return linkSpare(nullptr, senderId);
}

// Tries three things in order: the spare it already has, then the first audio transceiver without
// a local track, then a new one if the remote description has audio sections to spare. When there
// is no room it returns false without writing to `error`, which sets that case apart from a failed
// link.
bool GstPeerConnection::adoptSpareAudio(QString* senderId, QString* error)
{
    if (m_spare.transceiver) {
        *senderId = senderIdOf(m_spare.transceiver);
        return true;
    }
    const auto list = transceiversOf(m_webrtc);
    GstWebRTCRTPTransceiver* found = nullptr;
    {
        // The lock covers only the search; linkSpare is called after it is released.
        std::lock_guard lock(m_mutex);
        for (GstWebRTCRTPTransceiver* t : list) {
            bool hasTrack = false;
            for (const Local& local : m_locals) {
                hasTrack = hasTrack || local.transceiver == t;
            }
            // kindOfSection is used instead of kindOf because a transceiver that came from the
            // remote offer may not know its own kind yet.
            if (hasTrack || kindOfSection(m_webrtc, t) != u"audio") {
                continue;
            }
            found = t;
            break;
        }
    }
    if (found) {
        *error = linkSpare(found, senderId);
    }
    unrefAll(list);
    // After unrefAll `found` serves only as a flag. A transceiver that was found but could not be
    // linked ends the attempt; no new one is added in its place.
    if (found) {
        return error->isEmpty();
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
    // Each local audio track with a transceiver uses up one remote section. Two remote sections
    // and one microphone leave room for the spare; one and one do not.
    if (remoteAudio <= ownAudio) {
        return false;
    }
    *error = addSpareAudioTransceiver(senderId);
    return error->isEmpty();
}

void GstPeerConnection::createOffer(SdpDone done)
{
    if (const QString error = linkLocalTracks(); !error.isEmpty()) {
        // `done` is copied into the failure answer and moved only on the path that goes on to
        // makeDescription, so each path still has a usable callback.
        const auto op = track([done](const QString& e) { done({}, e); });
        Completions::fail(op, error);
        return;
    }
    makeDescription(true, std::move(done));
}

void GstPeerConnection::createAnswer(SdpDone done)
{
    // Comes before linking and before the answer is made, because an answer has to use the payload
    // numbers of the offer.
    followOfferedPayloads();
    if (const QString error = linkLocalTracks(); !error.isEmpty()) {
        const auto op = track([done](const QString& e) { done({}, e); });
        Completions::fail(op, error);
        return;
    }
    makeDescription(false, std::move(done));
}

void GstPeerConnection::setDescription(
    bool local, const QString& type, const QString& sdp, Done done)
{
    GstSDPMessage* message = parseSdp(sdp);
    // A text that parses but has no media section is treated like one that does not parse:
    // applyDescription gets null for both.
    if (message && gst_sdp_message_medias_len(message) == 0) {
        gst_sdp_message_free(message);
        message = nullptr;
    }
    if (message && !local) {
        // A section the peer rejected must not lend its credentials to the bundle.
        shareBundleCredentials(message);
    }
    applyDescription(local, type, message, std::move(done));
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
    // A negative line index is sent as 0. The temporary byte array lives until the end of this
    // statement, which covers the whole emission.
    g_signal_emit_by_name(
        m_webrtc, "add-ice-candidate", guint(qMax(0, mLineIndex)), line.toUtf8().constData());
    // Success here means only that the candidate was handed over, not that it was usable.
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
        // The reply handler captures this copy, so it can look up kinds later without taking the
        // lock. The SSRCs of our own tracks are added on top and replace an equal key.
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
    auto* data = new StatsPromise {};
    data->reply = [self = this, op, done, kinds](GstPromise* promise) {
        QList<RtcStatsReport> reports;
        // The change function runs once the promise is settled, so this wait does not block. Any
        // result other than a reply leaves the list empty, and the callback is still answered.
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
        // The picture counters, which webrtcbin does not keep, on the video streams.
        QHash<QString, QString> codecKinds;
        // Collected before the main pass, because a stream may be listed ahead of the codec it
        // refers to. A mimeType of "video/VP8" is kept as "video" under the codec's id.
        for (const RtcStatsReport& r : reports) {
            if (r.type == u"codec") {
                const QString mime = r.values.value(QStringLiteral("mimeType")).toString();
                codecKinds.insert(r.id, mime.section(u'/', 0, 0).toLower());
            }
        }
        // The pair a transport names is the selected one (webrtcbin marks it nowhere else).
        QSet<QString> selected;
        // A pass of its own for the same reason: a candidate pair may come before the transport
        // that names it.
        for (const RtcStatsReport& r : reports) {
            if (r.type == u"transport") {
                selected << r.values.value(QStringLiteral("selectedCandidatePairId")).toString();
            }
        }
        bool counted = false;
        bool countedSent = false;
        for (RtcStatsReport& r : reports) {
            if (r.type == u"candidate-pair" && selected.contains(r.id)) {
                r.values.insert(QStringLiteral("selected"), true);
                r.values.insert(QStringLiteral("state"), QStringLiteral("succeeded"));
            }
            const QVariant ssrc = r.values.value(QStringLiteral("ssrc"));
            // The kind known from the SSRC overwrites what webrtcbin reported. This has to happen
            // before the counters below, which look for "video".
            if (ssrc.isValid() && kinds.contains(quint32(ssrc.toLongLong()))) {
                r.values.insert(QStringLiteral("kind"), kinds.value(quint32(ssrc.toLongLong())));
            }
            if (r.type != u"inbound-rtp" && r.type != u"outbound-rtp") {
                continue;
            }
            // The codec's kind is only a fallback, for streams that still have no kind after the
            // SSRC lookup.
            if (!r.values.contains(QStringLiteral("kind"))) {
                const QString kind
                    = codecKinds.value(r.values.value(QStringLiteral("codecId")).toString());
                if (!kind.isEmpty()) {
                    r.values.insert(QStringLiteral("kind"), kind);
                }
            }
            // The counters belong to the whole connection, so they go on the first inbound video
            // stream only. With 300 decoded frames and two such streams, writing them on both
            // would add up to 600.
            if (r.type == u"inbound-rtp" && !counted
                && r.values.value(QStringLiteral("kind")).toString() == u"video") {
                r.values.insert(QStringLiteral("framesDecoded"), self->m_framesDecoded.load());
                r.values.insert(QStringLiteral("framesReceived"), self->m_framesReceived.load());
                counted = true;
            }
            if (r.type == u"outbound-rtp" && !countedSent
                && r.values.value(QStringLiteral("kind")).toString() == u"video") {
                r.values.insert(QStringLiteral("framesSent"), self->m_framesSent.load());
                countedSent = true;
            }
        }
        self->finish(op, [done, reports] { done(reports); });
    };
    // From here the promise owns `data` and frees it through statsPromiseFree.
    GstPromise* promise = gst_promise_new_with_change_func(&statsChanged, data, &statsPromiseFree);
    // The null pad asks for the statistics of the whole connection instead of a single stream.
    g_signal_emit_by_name(m_webrtc, "get-stats", nullptr, promise);
    // Drops only this function's reference; webrtcbin holds its own until it has replied.
    gst_promise_unref(promise);
}

QSize GstPeerConnection::remoteFrameSize() const
{
    return QSize(m_frameWidth, m_frameHeight);
}

void GstPeerConnection::busMessage(GstMessage* message)
{
    // Only errors are acted on; other bus messages are ignored. The text is taken before the
    // GError is cleared, because localFailed needs it afterwards.
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = errorText(error, "device error");
        g_clear_error(&error);
        // A device that fails while being opened fails the open.
        localFailed(text);
    }
}

} // namespace vt::av
