#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vt {

struct ChatInfo;

// The ICE server lists and the fixed WebRTC option maps every media engine uses.
class CallMediaConfig {
public:
    CallMediaConfig() = delete;

    // The built-in STUN entry first, the configured one second.
    [[nodiscard]] static QJsonArray iceServers(const ChatInfo& chatInfo);
    [[nodiscard]] static QString normalizeIceUrl(const QString& text);
    [[nodiscard]] static bool hasIceScheme(const QString& text);
    [[nodiscard]] static QStringList splitIceUrls(const QString& text);
    [[nodiscard]] static QJsonObject sdpConstraints(bool video);
    [[nodiscard]] static QJsonObject publishSdpConstraints();
    [[nodiscard]] static QJsonObject localMediaConstraints(bool video);

    // The six public STUN servers (VANTORELL_STUN_SERVERS, comma-separated) and the one used
    // when the configuration names none (VANTORELL_STUN_FALLBACK); tests point both at
    // loopback.
    [[nodiscard]] static QStringList builtInStunUrls();
    [[nodiscard]] static QString fallbackStunUrl();
};

// "3 条：audio/sendrecv, audio/sendrecv, video/sendrecv": the media sections of an SDP and
// their directions ("?" where a section names none) as the call module's SDP parser reads
// them, for logs (never the SDP itself).
[[nodiscard]] QString describeSdpDirections(const QString& sdp);

// Only "candidate", "sdpMLineIndex" and "sdpMid", as far as present.
[[nodiscard]] QJsonObject pickIceCandidateFields(const QJsonObject& candidate);

} // namespace vt
