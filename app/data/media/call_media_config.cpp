/*
 * Builds the JSON values that configure a call's connection and media, and prepares SDP and
 * candidates for logging or sending on. Server addresses from settings and from the chat
 * configuration pass through normalizeIceUrl(), directly or by way of splitIceUrls(), so
 * iceServers() gets addresses with a scheme whichever source they come from. The functions keep no
 * state between calls.
 */
#include "data/media/call_media_config.h"

#include "core/audio/audio_error.h"
#include "core/audio/media_module.h"
#include "core/config/settings.h"
#include "data/model/global_config.h"

#include <QRegularExpression>

namespace vt {

namespace {

// Adjacent literals join into one string, so the comma ending a line is what keeps its last
// address apart from the next.
const QString kBuiltInStun
    = QStringLiteral("stun:stun.l.google.com:19302,stun:stun1.l.google.com:19302,"
                     "stun:stun2.l.google.com:19302,stun:stun3.l.google.com:19302,"
                     "stun:stun4.l.google.com:19302,stun:stun.cloudflare.com:3478");
const QString kFallbackStun = QStringLiteral("stun:global.stun.twilio.com:3478");

} // namespace

QStringList CallMediaConfig::builtInStunUrls()
{
    return splitIceUrls(setting("VANTORELL_STUN_SERVERS", kBuiltInStun));
}

QString CallMediaConfig::fallbackStunUrl()
{
    // Normalized but not split, so this setting must hold a single address.
    return normalizeIceUrl(setting("VANTORELL_STUN_FALLBACK", kFallbackStun));
}

QJsonArray CallMediaConfig::iceServers(const ChatInfo& chatInfo)
{
    QStringList urls = splitIceUrls(chatInfo.stun);
    // One filled field is enough: a user "u" without a password sends username "u" and an empty
    // credential.
    const bool credentials = !chatInfo.stunUser.isEmpty() || !chatInfo.stunPass.isEmpty();
    if (urls.isEmpty()) {
        urls << fallbackStunUrl();
    }
    QJsonObject configured { { QStringLiteral("urls"), QJsonArray::fromStringList(urls) } };
    if (credentials) {
        configured.insert(QStringLiteral("username"), chatInfo.stunUser);
        configured.insert(QStringLiteral("credential"), chatInfo.stunPass);
    }
    return QJsonArray {
        QJsonObject { { QStringLiteral("urls"), QJsonArray::fromStringList(builtInStunUrls()) } },
        configured,
    };
}

bool CallMediaConfig::hasIceScheme(const QString& text)
{
    // Lower-cased only for the comparison, so "TURN:host" counts as having a scheme and
    // normalizeIceUrl() returns it with its case kept.
    const QString t = text.trimmed().toLower();
    return t.startsWith(u"stun:") || t.startsWith(u"stuns:") || t.startsWith(u"turn:")
        || t.startsWith(u"turns:");
}

QString CallMediaConfig::normalizeIceUrl(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || hasIceScheme(t)) {
        return t;
    }
    // Accepts "turn@" and "turns@" as prefixes too: "turn@h:3478" loses 5 characters and becomes
    // "turn:h:3478", "turns@h" loses 6 and becomes "turns:h". Text with neither, such as "h:3478",
    // is taken as STUN.
    const QString lower = t.toLower();
    if (lower.startsWith(u"turn@")) {
        return QStringLiteral("turn:") + t.mid(5);
    }
    if (lower.startsWith(u"turns@")) {
        return QStringLiteral("turns:") + t.mid(6);
    }
    return QStringLiteral("stun:") + t;
}

QStringList CallMediaConfig::splitIceUrls(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QStringList out;
    // A leading or trailing separator yields an empty piece, which is dropped: ",a:1 turn@b" gives
    // "stun:a:1" and "turn:b". Empty text gives an empty list, which is how iceServers() knows to
    // use the fallback.
    for (const QString& piece : text.split(separators)) {
        const QString url = normalizeIceUrl(piece);
        if (!url.isEmpty()) {
            out << url;
        }
    }
    return out;
}

QJsonObject CallMediaConfig::sdpConstraints(bool video)
{
    return QJsonObject {
        { QStringLiteral("mandatory"),
            QJsonObject { { QStringLiteral("OfferToReceiveAudio"), true },
                { QStringLiteral("OfferToReceiveVideo"), video } } },
        { QStringLiteral("optional"), QJsonArray {} },
    };
}

QJsonObject CallMediaConfig::publishSdpConstraints()
{
    // Both directions are refused, so a publishing connection only sends, whether or not the call
    // has video.
    return QJsonObject {
        { QStringLiteral("mandatory"),
            QJsonObject { { QStringLiteral("OfferToReceiveAudio"), false },
                { QStringLiteral("OfferToReceiveVideo"), false } } },
        { QStringLiteral("optional"), QJsonArray {} },
    };
}

QJsonObject CallMediaConfig::localMediaConstraints(bool video)
{
    // Without video the key is left out altogether; with it, "user" asks for the camera facing the
    // user.
    QJsonObject out { { QStringLiteral("audio"), true } };
    if (video) {
        out.insert(QStringLiteral("video"),
            QJsonObject { { QStringLiteral("facingMode"), QStringLiteral("user") } });
    }
    return out;
}

QString describeSdpDirections(const QString& sdp)
{
    if (sdp.isEmpty()) {
        return QStringLiteral("（空 SDP）");
    }
    QStringList items;
    // A throwing parser leaves items empty, so the log line is then the same as for an SDP without
    // media sections. Exceptions other than AudioError reach the caller.
    try {
        for (const av::RtcMediaSection& section : av::rtcBackend().mediaSections(sdp)) {
            items << section.kind + u'/'
                    + (section.direction.isEmpty() ? QStringLiteral("?") : section.direction);
        }
    } catch (const AudioError&) {
        // No call module, so no call whose description this is: nothing read.
    }
    if (items.isEmpty()) {
        return QStringLiteral("认不出（没有 m= 行）");
    }
    return QString::number(items.size()) + QStringLiteral(" 条：")
        + items.join(QStringLiteral(", "));
}

QJsonObject pickIceCandidateFields(const QJsonObject& candidate)
{
    QJsonObject out;
    for (const char* key : { "candidate", "sdpMLineIndex", "sdpMid" }) {
        const QString k = QString::fromLatin1(key);
        // Tests presence, not content: a key holding null is copied as null, and a missing one
        // stays missing.
        if (candidate.contains(k)) {
            out.insert(k, candidate.value(k));
        }
    }
    return out;
}

} // namespace vt
