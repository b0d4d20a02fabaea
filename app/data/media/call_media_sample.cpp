/*
 * Reduces the raw reports of a peer connection to one CallMediaSample, and describes samples and
 * ICE server lists as text. The small readers at the top accept a JSON value as number, string or
 * flag, and fall back to zero, false or an empty text when it does not fit. parseCallMediaSample
 * first picks the candidate pair, which gives route and round trip, then adds up the RTP streams
 * in a second pass. It keeps no state between calls.
 */
#include "data/media/call_media_sample.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

QString statText(const QJsonValue& v)
{
    if (v.isUndefined() || v.isNull()) {
        return {};
    }
    if (v.isString()) {
        return v.toString();
    }
    if (v.isBool()) {
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers lose their decimals, so an id or count sent as 5.0 reads "5" while 0.5
        // stays "0.5".
        return d == std::trunc(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    return {};
}

qint64 integerOf(const QJsonValue& v)
{
    if (v.isDouble()) {
        // A number is cut, not rounded (12.9 gives 12), whereas a string must be a whole number:
        // "12.5" does not convert and gives 0.
        return qint64(v.toDouble());
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

// Seconds (below 100) or milliseconds, as the stacks differ.
qint64 millisecondsOf(const QJsonValue& v)
{
    double d = 0;
    if (v.isDouble()) {
        d = v.toDouble();
    } else if (v.isString()) {
        bool ok = false;
        d = v.toString().toDouble(&ok);
        if (!ok) {
            return 0;
        }
    } else {
        return 0;
    }
    // 0.0456 is taken as seconds and gives 46; 250 is already milliseconds and stays 250. Negative
    // values end as 0.
    const double ms = d < 100 ? d * 1000 : d;
    return std::max<qint64>(0, qint64(std::llround(ms)));
}

bool flagOf(const QJsonValue& v)
{
    if (v.isBool()) {
        return v.toBool();
    }
    if (v.isDouble()) {
        return v.toDouble() != 0;
    }
    if (v.isString()) {
        const QString t = v.toString();
        return t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1";
    }
    return false;
}

bool isVideo(const QJsonObject& values)
{
    // `kind` decides whenever it is present; `mediaType` is asked only in its absence.
    const QString kind = statText(values.value(u"kind"));
    if (!kind.isEmpty()) {
        return kind == u"video";
    }
    return statText(values.value(u"mediaType")) == u"video";
}

// Packets lost as a count: a receiver report counts duplicates against losses, so the number
// can go below zero, which no loss is.
qint64 lostOf(const QJsonValue& v)
{
    return std::max<qint64>(0, integerOf(v));
}

QString kilobytes(qint64 bytes)
{
    // Rounded to the nearest KB, halves upwards: 1536 bytes are 1.5 and print as 2KB.
    return QStringLiteral("%1KB").arg(std::llround(double(bytes) / 1024.0));
}

} // namespace

QString CallMediaSample::videoFlowSummary() const
{
    return QStringLiteral("video sent=%1 帧/%2·recv=%3 帧/decoded=%4 帧/%5")
        .arg(videoFramesSent)
        .arg(kilobytes(videoBytesSent))
        .arg(videoFramesReceived)
        .arg(videoFramesDecoded)
        .arg(kilobytes(videoBytesReceived));
}

QString CallMediaSample::toString() const
{
    // The first arg call fills %1 to %9 in one pass, so a text put in is not searched for markers
    // again; %10 is left for the second call. A round trip that was never measured prints as
    // "null", unlike a measured 0.
    return QStringLiteral("CallMediaSample(rtt=%1ms, pair=%2→%3/%4, sent=%5, recv=%6, lost=%7, "
                          "jitter=%8ms, fps=%9, %10)")
        .arg(roundTripMs ? QString::number(*roundTripMs) : QStringLiteral("null"),
            localCandidateType, remoteCandidateType, protocol, QString::number(bytesSent),
            QString::number(bytesReceived), QString::number(packetsLost), QString::number(jitterMs),
            QString::number(framesPerSecond))
        .arg(videoFlowSummary());
}

CallMediaSample parseCallMediaSample(const QList<CallStatsReport>& reports)
{
    // Points into `reports`, which must not change while the map is in use. Of two reports with
    // the same id the later one counts.
    QHash<QString, const CallStatsReport*> byId;
    for (const CallStatsReport& r : reports) {
        if (!r.id.isEmpty()) {
            byId.insert(r.id, &r);
        }
    }
    const CallStatsReport* pair = nullptr;
    for (const CallStatsReport& r : reports) {
        if (r.type != u"candidate-pair") {
            continue;
        }
        // A selected pair ends the search and overrides a succeeded one found earlier; without it
        // each further succeeded pair replaces the last.
        if (flagOf(r.values.value(u"selected"))) {
            pair = &r;
            break;
        }
        if (statText(r.values.value(u"state")) == u"succeeded") {
            pair = &r;
        }
    }
    CallMediaSample s;
    const auto candidateType = [&byId](const QString& id) {
        const CallStatsReport* c = byId.value(id);
        return c ? statText(c->values.value(u"candidateType")) : QString();
    };
    bool pairTripMissing = true;
    if (pair) {
        s.localCandidateType = candidateType(statText(pair->values.value(u"localCandidateId")));
        s.remoteCandidateType = candidateType(statText(pair->values.value(u"remoteCandidateId")));
        const QJsonValue trip = pair->values.value(u"currentRoundTripTime");
        // Remembered separately because millisecondsOf turns a missing value into 0, which could
        // not be told from a real 0 afterwards.
        pairTripMissing = trip.isUndefined() || trip.isNull();
        s.roundTripMs = millisecondsOf(trip);
        s.protocol = statText(pair->values.value(u"protocol"));
    }
    for (const CallStatsReport& r : reports) {
        const QJsonObject& v = r.values;
        if (r.type == u"outbound-rtp") {
            s.bytesSent += integerOf(v.value(u"bytesSent"));
            if (isVideo(v)) {
                s.videoFramesSent += integerOf(v.value(u"framesSent"));
                s.videoBytesSent += integerOf(v.value(u"bytesSent"));
                // Frame rates are not added up: the highest of all video streams, sent or
                // received, is kept. Streams of 30 and 15 give 30, not 45.
                s.framesPerSecond
                    = std::max(s.framesPerSecond, integerOf(v.value(u"framesPerSecond")));
            }
        } else if (r.type == u"inbound-rtp") {
            s.bytesReceived += integerOf(v.value(u"bytesReceived"));
            // Losses of both directions share one counter: inbound reports give what we missed,
            // remote-inbound ones what the peer missed.
            s.packetsLost += lostOf(v.value(u"packetsLost"));
            s.jitterMs += millisecondsOf(v.value(u"jitter"));
            if (isVideo(v)) {
                s.videoFramesReceived += integerOf(v.value(u"framesReceived"));
                s.videoFramesDecoded += integerOf(v.value(u"framesDecoded"));
                s.videoBytesReceived += integerOf(v.value(u"bytesReceived"));
                s.framesPerSecond
                    = std::max(s.framesPerSecond, integerOf(v.value(u"framesPerSecond")));
            }
        } else if (r.type == u"remote-inbound-rtp") {
            s.packetsLost += lostOf(v.value(u"packetsLost"));
            // The peer's receiver reports give the round trip where the pair does not.
            if (pairTripMissing) {
                if (const QJsonValue trip = v.value(u"roundTripTime"); !trip.isUndefined()) {
                    // The slowest stream wins: with reports of 0.04 and 0.06 seconds the sample
                    // shows 60 ms.
                    s.roundTripMs = std::max(s.roundTripMs.value_or(0), millisecondsOf(trip));
                }
            }
        }
    }
    return s;
}

QStringList describeIceServers(const QJsonArray& servers)
{
    QStringList out;
    for (const QJsonValue& entry : servers) {
        const QJsonObject e = entry.toObject();
        const QJsonValue urls = e.value(u"urls");
        QString text;
        // `urls` may be one address or a list; a list of two becomes "first, second" in a single
        // text, so there is still one text per server.
        if (urls.isArray()) {
            QStringList parts;
            for (const QJsonValue& u : urls.toArray()) {
                parts << statText(u);
            }
            text = parts.join(QStringLiteral(", "));
        } else {
            text = statText(urls);
        }
        // Only whether these fields are empty is looked at, so neither value gets into the text.
        const bool account = !statText(e.value(u"username")).isEmpty()
            || !statText(e.value(u"credential")).isEmpty();
        out << text + (account ? QStringLiteral("（带账号）") : QStringLiteral("（无账号）"));
    }
    return out;
}

} // namespace vt
