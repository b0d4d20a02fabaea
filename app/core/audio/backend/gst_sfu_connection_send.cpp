/*
 * Feeds local sources into webrtcbin, each through an encoder of its own on a send-only
 * transceiver. addSendOnly builds the chain of source, encoder and webrtcbin pad and records it in
 * m_sends; replaceSource and stop later take out only the source, leaving the encoder linked.
 * Sources end in the same raw format for their kind, which is what lets one follow another on a
 * running encoder. stop also ends subscriptions, so it touches m_inbound under m_mutex, whereas
 * m_sends and m_stopped are used without a lock.
 */
#include "core/audio/backend/gst_sfu_connection.h"

// The sending side of an SFU session: local sources on send-only transceivers, swapped in
// place and ended.
namespace vt::av {

using rtc::errorText;
using rtc::removeWaking;
using rtc::transceiversOf;
using rtc::unrefAll;

namespace {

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

// Appends a fixed tail to the launch text: 48 kHz mono for audio, 640x360 I420 at 15 frames a
// second for video. A replacement thus gives the encoder the same caps as the source before it. On
// failure it returns null and fills error if one is given.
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
    // A muted volume still passes buffers, as silence, so the encoder keeps running and its format
    // becomes known.
    if (!source.enabled) {
        if (GstElement* vol = gst_bin_get_by_name(GST_BIN(bin), "vol")) {
            g_object_set(vol, "mute", TRUE, nullptr);
            gst_object_unref(vol);
        }
    }
    return bin;
}

// Returns the transceiver's place in webrtcbin's list, or -1 with the reason in error. The place
// is needed because a mid comes only with a description.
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
    // Payload types 111 and 96 appear here and again in the codec preferences below; change both
    // together, or the description will not match the packets sent.
    GstElement* encode = gst_parse_bin_from_description(audio
            ? "opusenc ! rtpopuspay pt=111 ! capsfilter caps=\"application/x-rtp,media=audio,"
              "encoding-name=OPUS,payload=111,clock-rate=48000\""
            : "vp8enc deadline=1 keyframe-max-dist=30 ! rtpvp8pay pt=96 ! capsfilter "
              "caps=\"application/x-rtp,media=video,encoding-name=VP8,payload=96,"
              "clock-rate=90000\"",
        TRUE, &e);
    if (!encode) {
        // Not in the pipeline yet, so nothing else would release it.
        gst_object_unref(src);
        const QString text = errorText(e, "the encoder does not build");
        g_clear_error(&e);
        return fail(text);
    }
    gst_bin_add_many(GST_BIN(m_pipeline), src, encode, nullptr);
    // Requesting the pad makes webrtcbin create the transceiver that is read from it next.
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
    // The encoder starts before the source, so that the source's first buffer finds it ready to
    // accept data.
    gst_element_sync_state_with_parent(encode);
    gst_element_sync_state_with_parent(src);
    // The next description waits for the encoder's first caps (describeWhenSendersKnown).
    m_sends.append({ source.trackId, source.kind, src, encode, t, false, sink });
    const auto list = transceiversOf(m_webrtc);
    const int index = int(list.indexOf(t));
    unrefAll(list);
    return index;
}

// Ends a sender or a subscription by mid. Returns true only if a transceiver not yet stopped had
// that mid, so a second call for the same one returns false.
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
        // A reference of its own, since those of the list are released at the end.
        m_stopped << GST_WEBRTC_RTP_TRANSCEIVER(gst_object_ref(t));
        {
            // A subscription ended: its member is heard no more from now on.
            std::lock_guard lock(m_mutex);
            // find() rather than [], so that stopping a mid that never received adds no empty
            // entry to the stats.
            if (const auto in = m_inbound.find(mid); in != m_inbound.end()) {
                in->ended = true;
                in->level = -1;
            }
        }
        for (Send& s : m_sends) {
            if (s.transceiver == t && !s.stopped && s.source) {
                s.stopped = true;
                takeOutSource(m_pipeline, s.source, s.encode);
                // Null marks the sender as having no source, which setSourceEnabled checks. The
                // encoder, transceiver and input pad stay in the record.
                s.source = nullptr;
            }
        }
    }
    unrefAll(list);
    return found;
}

// Returns an empty string on success, otherwise the reason. The new source is built before the old
// one is touched, so a launch text that does not build leaves the sender running as it was.
// Encoder and transceiver are kept, and with them the mid.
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
            // Removing it drops the pipeline's reference. The old source is already gone, so the
            // sender counts as stopped from here on.
            gst_bin_remove(GST_BIN(m_pipeline), fresh);
            s.source = nullptr;
            s.stopped = true;
            return QStringLiteral("the new source does not link");
        }
        gst_element_sync_state_with_parent(fresh);
        s.source = fresh;
        // From now on setSourceEnabled finds this sender by the new id; the old id no longer
        // matches it.
        s.trackId = source.trackId;
        return {};
    }
    return QStringLiteral("no sender has that mid");
}

// Applies to every sender with this track id that still has a source; an unknown id changes
// nothing.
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

} // namespace vt::av
