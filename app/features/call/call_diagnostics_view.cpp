/*
 * Turns one snapshot of call diagnostics into the text lines the sheet shows. A snapshot without a
 * start time yields the default view, with nothing recorded. Otherwise the lines are filled in
 * order: subtitle, verdict and tone, candidate counts, connection figures, servers, signals and
 * timeline. The helpers join counts into short strings and decide whether the last media sample is
 * worth showing. Nothing is kept between calls, so the same snapshot in the same language gives
 * the same text.
 */
#include "features/call/call_diagnostics_view.h"

#include "core/i18n/app_i18n.h"

#include <cmath>

namespace vt {

namespace {

// Walks the kinds in a fixed order, so the text does not depend on the order of the input. Entries
// of the same kind are added up and kinds with a zero total are left out: host 2, relay 1 and host
// 1 give a 3 for host, then a 1 for relay. With nothing left, the caller's placeholder is
// returned.
QString kindsText(const CallKindCounts& kinds, const QString& none)
{
    QStringList parts;
    for (const IceCandidateKind kind : { IceCandidateKind::host, IceCandidateKind::srflx,
             IceCandidateKind::prflx, IceCandidateKind::relay, IceCandidateKind::unknown }) {
        int count = 0;
        for (const auto& [k, n] : kinds) {
            count += k == kind ? n : 0;
        }
        if (count > 0) {
            parts << iceCandidateKindName(kind) + QLatin1Char(' ') + QString::number(count);
        }
    }
    return parts.isEmpty() ? none : parts.join(QStringLiteral(" / "));
}

QString countsText(const CallCounts& counts)
{
    QStringList parts;
    for (const auto& [name, n] : counts) {
        parts << name + QLatin1Char(' ') + QString::number(n);
    }
    return parts.join(QStringLiteral(" / "));
}

// Packet loss, jitter and frame rate do not count here: a sample with only those is treated as no
// sample at all.
bool sampleHoldsAnything(const CallMediaSample& s)
{
    return s.roundTripMs || s.bytesSent != 0 || s.bytesReceived != 0
        || !s.localCandidateType.isEmpty() || !s.remoteCandidateType.isEmpty();
}

} // namespace

QString formatCallRate(std::optional<double> kbps)
{
    if (!kbps) {
        return QStringLiteral("—");
    }
    // The unit is chosen before rounding: 1300 becomes "1.3Mbps" and 950 becomes "950kbps", while
    // 999.6 stays below the limit and reads "1000kbps".
    if (*kbps >= 1000) {
        return QString::number(*kbps / 1000, 'f', 1) + QStringLiteral("Mbps");
    }
    return QString::number(std::llround(*kbps)) + QStringLiteral("kbps");
}

CallDiagnosticsView callDiagnosticsView(const CallDiagnostics& d, const AppI18n& i18n)
{
    const auto t = [&i18n](const char* key) { return i18n.t(QString::fromLatin1(key)); };
    CallDiagnosticsView v;
    // The timeline below dereferences the start time, so this return must stay ahead of it.
    if (!d.startedAt) {
        return v;
    }
    v.recorded = true;
    QStringList sub { t(d.isVideo ? "call.videoCall" : "call.voiceCall"),
        t(d.isCaller ? "call.diagCaller" : "call.diagCallee") };
    if (!d.peerName.isEmpty()) {
        sub << d.peerName;
    }
    v.subtitle = sub.join(QStringLiteral(" · "));
    v.verdict = d.hint;
    // Connected is tested first, so a connected call keeps that tone even when its last sample
    // went through a relay.
    v.tone = d.connected                            ? CallDiagnosticsView::Tone::connected
        : (d.lastSample && d.lastSample->relayed()) ? CallDiagnosticsView::Tone::relayed
                                                    : CallDiagnosticsView::Tone::neutral;

    const QString none = t("call.diagNone");
    v.candidates = t("call.diagLocal") + QLatin1Char(' ') + QString::number(d.localCandidateCount())
        + QStringLiteral("（") + kindsText(d.localKinds, none) + QStringLiteral("） / ")
        + t("call.diagRemote") + QLatin1Char(' ') + QString::number(d.remoteCandidateCount())
        + QStringLiteral("（") + kindsText(d.remoteKinds, none) + QStringLiteral("）");

    if (d.lastSample && sampleHoldsAnything(*d.lastSample)) {
        const CallMediaSample& s = *d.lastSample;
        // One known side is enough for the route line, with "?" for the other; when both are
        // missing the line is dropped, though the figures below still appear.
        if (!s.localCandidateType.isEmpty() || !s.remoteCandidateType.isEmpty()) {
            QString line
                = (s.localCandidateType.isEmpty() ? QStringLiteral("?") : s.localCandidateType)
                + QStringLiteral(" → ")
                + (s.remoteCandidateType.isEmpty() ? QStringLiteral("?") : s.remoteCandidateType);
            if (!s.protocol.isEmpty()) {
                line += QStringLiteral("（") + s.protocol + QStringLiteral("）");
            }
            v.connection << line;
        }
        if (s.roundTripMs) {
            QString line
                = QStringLiteral("RTT ") + QString::number(*s.roundTripMs) + QStringLiteral("ms");
            // The range follows the current value: 55 with a minimum of 40 and a maximum of 120
            // reads "RTT 55ms（40~120）".
            if (d.minRttMs) {
                line += QStringLiteral("（%1~%2）")
                            .arg(*d.minRttMs)
                            .arg(d.maxRttMs ? QString::number(*d.maxRttMs) : QStringLiteral("?"));
            }
            v.connection << line;
        }
        v.connection << formatCallRate(d.upKbps) + QStringLiteral(" ↑ / ")
                + formatCallRate(d.downKbps) + QStringLiteral(" ↓ · ") + t("call.diagSamples")
                + QLatin1Char(' ') + QString::number(d.sampleCount);
        QString loss = t("call.diagLoss") + QLatin1Char(' ') + QString::number(s.packetsLost)
            + QStringLiteral(" · ") + t("call.diagJitter") + QLatin1Char(' ')
            + QString::number(s.jitterMs) + QStringLiteral("ms");
        // A rate below one frame per second is left out instead of being shown as 0fps.
        if (s.framesPerSecond >= 1) {
            loss += QStringLiteral(" · ") + QString::number(s.framesPerSecond)
                + QStringLiteral("fps");
        }
        v.connection << loss;
    } else {
        v.connection << t("call.diagNoSample");
    }

    v.iceServers = d.iceServers;
    v.signalLine = d.signalsSent.isEmpty() ? none : countsText(d.signalsSent);
    if (!d.signalsFailed.isEmpty()) {
        v.signalLine += QStringLiteral(" ｜ ") + t("call.diagFailed") + QLatin1Char(' ')
            + countsText(d.signalsFailed);
    }
    for (const CallDiagnosticsEvent& e : d.events) {
        // Times are offsets from the call's start: an event 1530 ms in reads "+1.53s".
        const qint64 ms = d.startedAt->msecsTo(e.at);
        v.timeline << QStringLiteral("+") + QString::number(double(ms) / 1000, 'f', 2)
                + QStringLiteral("s  ") + e.text;
    }
    return v;
}

} // namespace vt
