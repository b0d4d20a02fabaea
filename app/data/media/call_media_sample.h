#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vt {

// One statistics report of a peer connection: its id, its type ("candidate-pair",
// "inbound-rtp", ...) and its values.
struct CallStatsReport {
    QString id;
    QString type;
    QJsonObject values;
};

// One statistics sample of a call's media, reduced from the peer connection's reports.
struct CallMediaSample {
    std::optional<qint64> roundTripMs;
    QString localCandidateType;
    QString remoteCandidateType;
    QString protocol;
    qint64 bytesSent = 0;
    qint64 bytesReceived = 0;
    qint64 packetsLost = 0;
    qint64 jitterMs = 0;
    qint64 framesPerSecond = 0;
    qint64 videoFramesSent = 0;
    qint64 videoFramesReceived = 0;
    qint64 videoFramesDecoded = 0;
    qint64 videoBytesSent = 0;
    qint64 videoBytesReceived = 0;

    // The local or the remote candidate is a relay.
    [[nodiscard]] bool relayed() const
    {
        return localCandidateType == u"relay" || remoteCandidateType == u"relay";
    }
    // "video sent=<n> 帧/<k>KB·recv=<n> 帧/decoded=<n> 帧/<k>KB"
    [[nodiscard]] QString videoFlowSummary() const;
    [[nodiscard]] QString toString() const;
};

// The sample of a list of reports: the selected (else the last succeeded) candidate pair,
// byte, loss, jitter and frame counters over the RTP streams.
[[nodiscard]] CallMediaSample parseCallMediaSample(const QList<CallStatsReport>& reports);

// One text per ICE server entry: its addresses and whether it carries an account, never the
// account itself.
[[nodiscard]] QStringList describeIceServers(const QJsonArray& servers);

} // namespace vt
