/*
 * Turns session descriptions from text into GstSDPMessage and back, and reads or edits what they
 * say about sections, codecs, streams, candidates and ICE credentials. parseSdp and sdpText are
 * the two ends of that path. Functions that take text parse it, work on the message and free it
 * before returning; those that take a message or a section leave its ownership with the caller.
 * shareBundleCredentials edits the caller's message in place, while withoutCandidates edits a
 * private copy and hands back text. No state is kept between calls.
 */
#include "core/audio/backend/gst_description.h"

#include <QStringList>

#include <cstring>

namespace vt::av::rtc {

QString sdpText(const GstSDPMessage* sdp)
{
    if (!sdp) {
        return {};
    }
    // The library allocates this string for the caller, so it is copied into the QString and then
    // released with g_free.
    gchar* text = gst_sdp_message_as_text(sdp);
    QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

GstSDPMessage* parseSdp(const QString& text)
{
    GstSDPMessage* message = nullptr;
    // The parser fills a message that already exists, so one is made first. When parsing fails it
    // is freed here, and a caller that gets null has nothing to release.
    gst_sdp_message_new(&message);
    const QByteArray bytes = text.toUtf8();
    if (gst_sdp_message_parse_buffer(
            reinterpret_cast<const guint8*>(bytes.constData()), guint(bytes.size()), message)
        != GST_SDP_OK) {
        gst_sdp_message_free(message);
        return nullptr;
    }
    return message;
}

QString streamOfMid(const GstSDPMessage* sdp, const QString& mid)
{
    if (!sdp || mid.isEmpty()) {
        return {};
    }
    const QByteArray wanted = mid.toUtf8();
    for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
        const GstSDPMedia* media = gst_sdp_message_get_media(sdp, i);
        // g_strcmp0 accepts null, so a section without a mid simply compares unequal.
        if (g_strcmp0(gst_sdp_media_get_attribute_val(media, "mid"), wanted.constData()) != 0) {
            continue;
        }
        const char* msid = gst_sdp_media_get_attribute_val(media, "msid");
        // "s1 t1" gives "s1". The first section with the wanted mid decides: if it has no msid the
        // result is empty and later sections are not looked at.
        return msid ? QString::fromUtf8(msid).section(u' ', 0, 0) : QString();
    }
    return {};
}

bool sectionRejected(const GstSDPMedia* media)
{
    // The pointer is tested, not the text, because "bundle-only" is a bare flag with no value to
    // compare.
    return gst_sdp_media_get_port(media) == 0
        && !gst_sdp_media_get_attribute_val(media, "bundle-only");
}

QList<RtcMediaSection> mediaSections(const QString& text)
{
    GstSDPMessage* message = parseSdp(text);
    // Text that does not parse gives the same empty list as a description without sections.
    if (!message) {
        return {};
    }
    QList<RtcMediaSection> out;
    for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
        const GstSDPMedia* media = gst_sdp_message_get_media(message, i);
        RtcMediaSection section;
        section.kind = QString::fromUtf8(gst_sdp_media_get_media(media));
        section.rejected = sectionRejected(media);
        for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
            const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, a);
            const QLatin1StringView key(attribute->key);
            if (key == "sendrecv" || key == "sendonly" || key == "recvonly" || key == "inactive") {
                // If a section carries several direction attributes, the last one wins; with none,
                // the field keeps its initial value.
                section.direction = key;
            } else if (key == "rtpmap" && attribute->value) {
                // "96 VP8/90000"
                const QString value = QString::fromUtf8(attribute->value).simplified();
                // "96 VP8/90000" is cut to "VP8/90000" and then to "VP8". Names are put in upper
                // case, so "opus" is listed as "OPUS", and a codec offered under two payload
                // numbers appears twice.
                section.codecs << value.section(u' ', 1, 1).section(u'/', 0, 0).toUpper();
            }
        }
        out << section;
    }
    gst_sdp_message_free(message);
    return out;
}

namespace {

// A candidate attribute ("candidate:…") that `keep` turns down.
bool turnedDown(const GstSDPAttribute* attribute, const std::function<bool(QStringView)>& keep)
{
    // The parser splits the key from the value, so the prefix is put back before `keep` sees the
    // line. Other attributes stop at the key test and never reach `keep`.
    return std::strcmp(attribute->key, "candidate") == 0
        && !keep(QStringLiteral("candidate:") + QString::fromUtf8(attribute->value));
}

} // namespace

QString withoutCandidates(const QString& text, const std::function<bool(QStringView)>& keep)
{
    GstSDPMessage* message = parseSdp(text);
    if (!message) {
        return text;
    }
    int dropped = 0;
    // Removing an attribute moves the later ones down, so the walk runs from the end. The test
    // comes before the decrement, which lets the unsigned index finish at 0: three attributes are
    // visited as 2, 1, 0.
    for (guint i = gst_sdp_message_attributes_len(message); i-- > 0;) {
        if (turnedDown(gst_sdp_message_get_attribute(message, i), keep)) {
            gst_sdp_message_remove_attribute(message, i);
            ++dropped;
        }
    }
    for (guint m = 0; m < gst_sdp_message_medias_len(message); ++m) {
        // The getter returns a const pointer into the message. The message belongs to this
        // function, so edits made through the cast show up in the text written below.
        auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(message, m));
        for (guint i = gst_sdp_media_attributes_len(media); i-- > 0;) {
            if (turnedDown(gst_sdp_media_get_attribute(media, i), keep)) {
                gst_sdp_media_remove_attribute(media, i);
                ++dropped;
            }
        }
    }
    QString out = dropped > 0 ? sdpText(message) : text;
    gst_sdp_message_free(message);
    // The library writes "\r\n" line ends; a text that had none of them gets plain "\n" back.
    if (dropped > 0 && !text.contains(u"\r\n")) {
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    return out;
}

int offeredPayload(const GstSDPMedia* media, const QString& encoding, int clockRate, int channels)
{
    for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
        const GstSDPAttribute* a = gst_sdp_media_get_attribute(media, i);
        if (std::strcmp(a->key, "rtpmap") != 0 || !a->value) {
            continue;
        }
        // "109 opus/48000/2"
        const QString value = QString::fromUtf8(a->value).simplified();
        bool numbered = false;
        const int payload = value.section(u' ', 0, 0).toInt(&numbered);
        const QStringList codec = value.section(u' ', 1, 1).split(u'/');
        // RTP payload numbers have seven bits, hence 0 to 127. The size test must precede
        // codec.at(1), as an rtpmap may lack its clock rate.
        if (!numbered || payload < 0 || payload > 127 || codec.size() < 2
            || codec.at(0).compare(encoding, Qt::CaseInsensitive) != 0
            || codec.at(1).toInt() != clockRate) {
            continue;
        }
        // Audio without a channel count has one channel (RFC 4566).
        const int offeredChannels = channels > 0 ? codec.value(2, QStringLiteral("1")).toInt() : 0;
        // With channels 0 the offered count is set to 0 too, so this holds for video. A request
        // for two channels passes over "opus/48000", which counts as one, and takes
        // "opus/48000/2". The first match wins.
        if (offeredChannels == channels) {
            return payload;
        }
    }
    return -1;
}

namespace {

// The ICE credentials a section names itself, or none.
bool ownCredentials(const GstSDPMedia* media, QByteArray* ufrag, QByteArray* pwd)
{
    const char* u = gst_sdp_media_get_attribute_val(media, "ice-ufrag");
    const char* p = gst_sdp_media_get_attribute_val(media, "ice-pwd");
    // Half a pair counts as none and leaves both outputs untouched. On success the strings are
    // copied, so they outlive later changes to the section's attributes.
    if (!u || !p) {
        return false;
    }
    *ufrag = u;
    *pwd = p;
    return true;
}

void replaceAttribute(GstSDPMedia* media, const char* key, const QByteArray& value)
{
    for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
        if (std::strcmp(gst_sdp_media_get_attribute(media, i)->key, key) == 0) {
            GstSDPAttribute attribute {};
            gst_sdp_attribute_set(&attribute, key, value.constData());
            // The section takes over the strings inside `attribute`, so they are not freed here.
            gst_sdp_media_replace_attribute(media, i, &attribute);
            return;
        }
    }
    gst_sdp_media_add_attribute(media, key, value.constData());
}

} // namespace

int shareBundleCredentials(GstSDPMessage* sdp)
{
    // The bundle's first mid ("a=group:BUNDLE 0 1 2") names the section whose transport the
    // bundle uses.
    QByteArray tag;
    QList<QByteArray> bundled;
    for (guint i = 0; i < gst_sdp_message_attributes_len(sdp); ++i) {
        const GstSDPAttribute* a = gst_sdp_message_get_attribute(sdp, i);
        if (std::strcmp(a->key, "group") == 0 && a->value) {
            const QList<QByteArray> words = QByteArray(a->value).simplified().split(' ');
            if (words.size() > 1 && words.first() == "BUNDLE") {
                // "BUNDLE 0 1 2" gives the tag "0" and the members 0, 1 and 2. Only the first
                // BUNDLE group with a member is used.
                tag = words.at(1);
                bundled = words.mid(1);
                break;
            }
        }
    }
    if (tag.isEmpty()) {
        return 0;
    }
    QByteArray ufrag;
    QByteArray pwd;
    bool found = false;
    for (guint i = 0; i < gst_sdp_message_medias_len(sdp) && !found; ++i) {
        const GstSDPMedia* media = gst_sdp_message_get_media(sdp, i);
        const char* mid = gst_sdp_media_get_attribute_val(media, "mid");
        if (mid && tag == mid) {
            found = ownCredentials(media, &ufrag, &pwd);
        }
    }
    if (!found) {
        return 0; // the session's own credentials serve every section
    }
    int rewritten = 0;
    for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
        auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(sdp, i));
        const char* mid = gst_sdp_media_get_attribute_val(media, "mid");
        // A rejected section is rewritten even when it is outside the group; a section that was
        // not rejected needs a mid listed in the group.
        if (!sectionRejected(media) && !(mid && bundled.contains(QByteArray(mid)))) {
            continue;
        }
        QByteArray u;
        QByteArray p;
        // The tagged section itself ends here, as does any that already agrees. With sections 0
        // and 1 on the same pair and 2 on another, the result is 1.
        if (ownCredentials(media, &u, &p) && u == ufrag && p == pwd) {
            continue;
        }
        replaceAttribute(media, "ice-ufrag", ufrag);
        replaceAttribute(media, "ice-pwd", pwd);
        ++rewritten;
    }
    return rewritten;
}

} // namespace vt::av::rtc
