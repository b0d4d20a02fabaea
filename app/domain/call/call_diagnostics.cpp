/*
 * Records what happens during a call and turns it into a readable report. The recorder is reset by
 * begin, then fed events, candidates, signals and media samples. snapshot copies that state into a
 * plain value and settles the verdict at that moment, and buildCallSummary formats the value
 * without going back to the recorder. Timeline events are dropped until begin has run, because the
 * report shows them relative to the start time; the counters have no such guard, but begin clears
 * them.
 */
#include "domain/call/call_diagnostics.h"

#include "core/format/call_duration.h"

#include <QRegularExpression>

#include <cmath>

namespace vt {

namespace {

// A linear search over a list keeps the keys in order of first use, which a hash would not:
// bumping a, b, a gives a 2, b 1.
template <typename K> void bump(QList<std::pair<K, int>>& counts, const K& key)
{
    for (auto& entry : counts) {
        if (entry.first == key) {
            ++entry.second;
            return;
        }
    }
    counts.append({ key, 1 });
}

// A kind that was never counted gives 0, so callers need no separate check for a missing entry.
int countOf(const CallKindCounts& counts, IceCandidateKind kind)
{
    for (const auto& [k, n] : counts) {
        if (k == kind) {
            return n;
        }
    }
    return 0;
}

int total(const CallKindCounts& counts)
{
    int sum = 0;
    for (const auto& entry : counts) {
        sum += entry.second;
    }
    return sum;
}

QString kindCounts(const CallKindCounts& counts)
{
    QStringList parts;
    // The order is fixed here and does not depend on which candidate came first. Kinds with no
    // count are left out, so two host and one relay candidates read "host 2 / relay 1".
    for (IceCandidateKind kind : { IceCandidateKind::host, IceCandidateKind::srflx,
             IceCandidateKind::relay, IceCandidateKind::prflx, IceCandidateKind::unknown }) {
        if (const int n = countOf(counts, kind); n > 0) {
            parts << QStringLiteral("%1 %2").arg(iceCandidateKindName(kind)).arg(n);
        }
    }
    return parts.isEmpty() ? QStringLiteral("（无）") : parts.join(QStringLiteral(" / "));
}

QString nameCounts(const CallCounts& counts)
{
    QStringList parts;
    for (const auto& [name, n] : counts) {
        parts << QStringLiteral("%1 %2").arg(name).arg(n);
    }
    return parts.isEmpty() ? QStringLiteral("（无）") : parts.join(QStringLiteral(" / "));
}

QString rate(const std::optional<double>& kbps)
{
    // A dash means that no rate has been measured yet, which differs from a measured 0kbps.
    return kbps ? QStringLiteral("%1kbps").arg(std::llround(*kbps)) : QStringLiteral("—");
}

} // namespace

IceCandidateKind iceCandidateKind(const QString& candidate)
{
    // The leading word boundary keeps a longer word that merely ends in "typ" from matching. A
    // line containing "typ srflx raddr" captures "srflx".
    static const QRegularExpression typ(QStringLiteral("\\btyp\\s+(\\w+)"));
    const QRegularExpressionMatch m = typ.match(candidate);
    if (!m.hasMatch()) {
        return IceCandidateKind::unknown;
    }
    const QString word = m.captured(1).toLower();
    if (word == u"host") {
        return IceCandidateKind::host;
    }
    if (word == u"srflx") {
        return IceCandidateKind::srflx;
    }
    if (word == u"prflx") {
        return IceCandidateKind::prflx;
    }
    if (word == u"relay") {
        return IceCandidateKind::relay;
    }
    return IceCandidateKind::unknown;
}

QString iceCandidateKindName(IceCandidateKind kind)
{
    // There is no default case, so a compiler that checks enum switches can point out a new kind
    // that has no name here.
    switch (kind) {
    case IceCandidateKind::host:
        return QStringLiteral("host");
    case IceCandidateKind::srflx:
        return QStringLiteral("srflx");
    case IceCandidateKind::prflx:
        return QStringLiteral("prflx");
    case IceCandidateKind::relay:
        return QStringLiteral("relay");
    case IceCandidateKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

int CallDiagnostics::localCandidateCount() const
{
    return total(localKinds);
}

int CallDiagnostics::remoteCandidateCount() const
{
    return total(remoteKinds);
}

QString CallDiagnostics::toString() const
{
    return QStringLiteral("CallDiagnostics(%1, events=%2, local=%3, remote=%4)")
        .arg(isCaller ? QStringLiteral("主叫") : QStringLiteral("被叫"))
        .arg(events.size())
        .arg(localCandidateCount())
        .arg(remoteCandidateCount());
}

CallDiagnosticsRecorder::CallDiagnosticsRecorder(Now now)
    : m_now(std::move(now))
{
}

void CallDiagnosticsRecorder::begin(
    bool isCaller, const QStringList& iceServers, const QString& peerName, bool isVideo)
{
    // Each field except the clock is set again below. A new field needs its own line here, or its
    // value from the previous call would carry over into the next one.
    m_startedAt = m_now();
    m_isVideo = isVideo;
    m_isCaller = isCaller;
    m_peerName = peerName;
    m_events.clear();
    m_localKinds.clear();
    m_remoteKinds.clear();
    m_signalsSent.clear();
    m_signalsFailed.clear();
    m_lastSample.reset();
    m_lastTrafficAt.reset();
    m_lastBytesSent = 0;
    m_lastBytesReceived = 0;
    m_upKbps.reset();
    m_downKbps.reset();
    m_minRttMs.reset();
    m_maxRttMs.reset();
    m_sampleCount = 0;
    m_connected = false;
    m_notSecured = false;
    m_undescribed = false;
    m_finished = false;
    m_iceServers = iceServers;
    // This must come after m_startedAt is set and the list is cleared, since event() ignores text
    // without a start time. The clock is read again there, so the first offset can be slightly
    // above zero.
    event(isCaller ? QStringLiteral("开始拨号") : QStringLiteral("收到来电"));
}

void CallDiagnosticsRecorder::event(const QString& text)
{
    if (!m_startedAt) {
        return;
    }
    m_events.append({ text, m_now() });
    // The oldest lines go first. In a long call even the opening line can drop out, but the
    // offsets stay right because they count from m_startedAt and not from the first event.
    while (m_events.size() > kMaxEvents) {
        m_events.removeFirst();
    }
}

void CallDiagnosticsRecorder::finish(qint64 durationSeconds)
{
    // Only the first finish of a call counts, so the closing line appears once, with the first
    // duration given. Events that arrive later are still recorded.
    if (!m_startedAt || m_finished) {
        return;
    }
    m_finished = true;
    event(durationSeconds < 1 ? QStringLiteral("通话结束")
                              : QStringLiteral("通话结束（时长 %1）")
                                    .arg(format::formatCallDuration(durationSeconds)));
}

void CallDiagnosticsRecorder::setConnected(bool connected)
{
    // Only changes reach the timeline. After begin the state is already false, so a report of no
    // connection before the first success adds no "interrupted" line.
    if (connected == m_connected) {
        return;
    }
    m_connected = connected;
    event(connected ? QStringLiteral("ICE 已连通") : QStringLiteral("ICE 连接中断"));
}

void CallDiagnosticsRecorder::markNotSecured(bool described)
{
    // This adds no timeline line. It changes the verdict only while m_connected is false, as
    // snapshot() tests both.
    m_notSecured = true;
    m_undescribed = !described;
}

void CallDiagnosticsRecorder::localCandidate(const QString& candidate)
{
    bump(m_localKinds, iceCandidateKind(candidate));
}

void CallDiagnosticsRecorder::remoteCandidate(const QString& candidate)
{
    bump(m_remoteKinds, iceCandidateKind(candidate));
}

void CallDiagnosticsRecorder::signalSent(const QString& name)
{
    bump(m_signalsSent, name);
}

void CallDiagnosticsRecorder::signalFailed(const QString& name, const QString& error)
{
    // Failures have their own counter, and m_signalsSent is left untouched here. The error text
    // goes only into the timeline.
    bump(m_signalsFailed, name);
    event(name + QStringLiteral(" 发送失败：") + error);
}

void CallDiagnosticsRecorder::updateIceServers(const QStringList& descriptions)
{
    // An empty list keeps the servers that were recorded earlier.
    if (!descriptions.isEmpty()) {
        m_iceServers = descriptions;
    }
}

void CallDiagnosticsRecorder::sample(const CallMediaSample& s)
{
    const QDateTime now = m_now();
    // A sample with no bytes either way does not move the baseline, so a rate needs two samples
    // with traffic.
    if (s.bytesSent > 0 || s.bytesReceived > 0) {
        if (m_lastTrafficAt) {
            const double x = double(m_lastTrafficAt->msecsTo(now)) / 1000.0;
            // With no time elapsed the previous rates stay, which also avoids a division by zero.
            // For example, 250,000 more bytes over 2 seconds give 250000 * 8 / 1000 / 2 = 1000
            // kbps.
            if (x > 0) {
                m_upKbps = double(s.bytesSent - m_lastBytesSent) * 8 / 1000 / x;
                m_downKbps = double(s.bytesReceived - m_lastBytesReceived) * 8 / 1000 / x;
            }
        }
        m_lastTrafficAt = now;
        m_lastBytesSent = s.bytesSent;
        m_lastBytesReceived = s.bytesReceived;
    }
    // Zero and negative times are kept out of the extremes, or a 0 would stay the minimum for the
    // rest of the call. The first valid time sets both minimum and maximum.
    if (s.roundTripMs && *s.roundTripMs > 0) {
        const qint64 rtt = *s.roundTripMs;
        m_minRttMs = m_minRttMs ? std::min(*m_minRttMs, rtt) : rtt;
        m_maxRttMs = m_maxRttMs ? std::max(*m_maxRttMs, rtt) : rtt;
    }
    m_lastSample = s;
    ++m_sampleCount;
}

CallDiagnostics CallDiagnosticsRecorder::snapshot() const
{
    CallDiagnostics d;
    d.startedAt = m_startedAt;
    d.isVideo = m_isVideo;
    d.isCaller = m_isCaller;
    d.peerName = m_peerName;
    d.events = m_events;
    d.localKinds = m_localKinds;
    d.remoteKinds = m_remoteKinds;
    d.signalsSent = m_signalsSent;
    d.signalsFailed = m_signalsFailed;
    d.lastSample = m_lastSample;
    d.upKbps = m_upKbps;
    d.downKbps = m_downKbps;
    d.minRttMs = m_minRttMs;
    d.maxRttMs = m_maxRttMs;
    d.sampleCount = m_sampleCount;
    d.iceServers = m_iceServers;
    d.connected = m_connected;
    // A recorded failure to secure the connection overrides callVerdict until the call connects.
    // The undescribed case has to be tested first, because the second condition would match it as
    // well.
    d.hint = m_notSecured && !m_connected && m_undescribed ? QStringLiteral(
                 "连接没能建立：对方接听了，但 offer/answer 在时限内没有交换完（信令没送到），"
                 "没有媒体流过")
        : m_notSecured && !m_connected
        ? QStringLiteral("连接没能安全建立：双方交换了候选，但 ICE/DTLS 在时限内没有连通，"
                         "没有媒体流过（不是 STUN 的问题；看对方是否拒收了某条媒体）")
        : callVerdict(m_startedAt.has_value(), m_connected, m_localKinds, m_lastSample);
    return d;
}

QString callVerdict(bool started, bool connected, const CallKindCounts& localKinds,
    const std::optional<CallMediaSample>& lastSample)
{
    const int host = countOf(localKinds, IceCandidateKind::host);
    const int srflx = countOf(localKinds, IceCandidateKind::srflx);
    const int relay = countOf(localKinds, IceCandidateKind::relay);
    // prflx is not part of this total: in ICE such candidates are discovered during connectivity
    // checks, not gathered beforehand.
    const int all = host + srflx + relay + countOf(localKinds, IceCandidateKind::unknown);
    if (!started) {
        return QStringLiteral("还没有通话记录");
    }
    if (connected) {
        // The sample is asked before the counts, because the counts tell only which candidates
        // existed, not which pair carried the call.
        if (lastSample && lastSample->relayed()) {
            return QStringLiteral("已连通，但走的是 TURN 中转（直连没打成功，中转费服务器带宽）");
        }
        if (srflx == 0 && host == 0 && relay > 0) {
            return QStringLiteral("已连通：本机只有 relay 候选，只能走 TURN 中转");
        }
        // srflx is tested before host, so two host and one srflx candidates give the P2P sentence,
        // and the local network sentence needs srflx to be 0.
        if (srflx > 0) {
            return QStringLiteral("已连通：点对点直连（P2P）");
        }
        if (host > 0) {
            return QStringLiteral("已连通：局域网内直连（没拿到公网地址）");
        }
        // Reached only when the host, srflx and relay counts are all 0.
        return QStringLiteral("已连通（没记录到本机候选，可能是统计被系统裁剪）");
    }
    if (all == 0) {
        return QStringLiteral("一条本机候选都没有：ICE 服务器配置不合法（地址缺 stun:/turn: "
                              "前缀）或麦克风权限没给");
    }
    if (srflx == 0 && relay == 0) {
        return QStringLiteral("只拿到本机地址（host）：STUN 没起作用 —— 检查站点那栏 ICE "
                              "地址、或当前网络把 STUN 挡了");
    }
    // This wins over srflx: with one srflx and one relay candidate the advice is about TURN. The
    // last sentence is left for srflx without relay.
    if (relay > 0) {
        return QStringLiteral("连 TURN 地址都没连上：检查 TURN 的地址、账号密码与证书");
    }
    return QStringLiteral("有公网地址（srflx）还是连不上：典型的对称 NAT / "
                          "移动网络，这种必须部署 TURN 中转");
}

QString buildCallSummary(const CallDiagnostics& d)
{
    // Without a start time there is nothing to measure the offsets from, so the report is this one
    // line.
    if (!d.startedAt) {
        return QStringLiteral("通话诊断：还没有通话记录\n");
    }
    QString out;
    // Ends each line with a newline, so the full report ends with one, just like the early return
    // above.
    const auto line = [&out](const QString& text) { out += text + QLatin1Char('\n'); };
    QString head = QStringLiteral("通话诊断 · %1 · %2 / %3")
                       .arg(d.startedAt->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           d.isVideo ? QStringLiteral("视频") : QStringLiteral("语音"),
                           d.isCaller ? QStringLiteral("主叫") : QStringLiteral("被叫"));
    if (!d.peerName.isEmpty()) {
        head += QStringLiteral(" · 对端=") + d.peerName;
    }
    line(head);
    line(QStringLiteral("时间线（相对开始）："));
    for (const CallDiagnosticsEvent& e : d.events) {
        // An event 1,530 ms after the start is printed as "+1.53s".
        const double seconds = double(d.startedAt->msecsTo(e.at)) / 1000.0;
        line(QStringLiteral("  +%1s  %2").arg(seconds, 0, 'f', 2).arg(e.text));
    }
    line(QStringLiteral("候选："));
    line(QStringLiteral("  本机 %1 条：%2")
             .arg(d.localCandidateCount())
             .arg(kindCounts(d.localKinds)));
    line(QStringLiteral("  对方 %1 条：%2")
             .arg(d.remoteCandidateCount())
             .arg(kindCounts(d.remoteKinds)));
    line(QStringLiteral("连接："));
    // Without a sample, one line stands in for the pair, RTT, rate and loss lines; the verdict
    // below is printed either way.
    if (!d.lastSample) {
        line(QStringLiteral("  还没有统计采样（没连通时也可能一直没有）"));
    } else {
        const CallMediaSample& s = *d.lastSample;
        // One known side is enough for the pair to be shown, with "?" for the other.
        if (!s.localCandidateType.isEmpty() || !s.remoteCandidateType.isEmpty()) {
            QString pair = QStringLiteral("  选中候选对：%1 → %2")
                               .arg(s.localCandidateType.isEmpty() ? QStringLiteral("?")
                                                                   : s.localCandidateType,
                                   s.remoteCandidateType.isEmpty() ? QStringLiteral("?")
                                                                   : s.remoteCandidateType);
            if (!s.protocol.isEmpty()) {
                pair += QStringLiteral("（%1）").arg(s.protocol);
            }
            line(pair);
        }
        // The current value comes from the last sample and the extremes from the whole call. If
        // the last sample has no RTT, the extremes are not shown either.
        if (s.roundTripMs) {
            QString rtt = QStringLiteral("  RTT %1ms").arg(*s.roundTripMs);
            if (d.minRttMs) {
                rtt += QStringLiteral("（最低 %1 / 最高 %2）")
                           .arg(*d.minRttMs)
                           .arg(d.maxRttMs.value_or(*d.minRttMs));
            }
            line(rtt);
        }
        line(QStringLiteral("  上行 %1 / 下行 %2（采样 %3 次）")
                 .arg(rate(d.upKbps), rate(d.downKbps))
                 .arg(d.sampleCount));
        QString loss = QStringLiteral("  丢包 %1 / 抖动 %2ms").arg(s.packetsLost).arg(s.jitterMs);
        // A frame rate below 1 is left out, so a sample without video frames does not print 0fps.
        if (s.framesPerSecond >= 1) {
            loss += QStringLiteral(" / %1fps").arg(s.framesPerSecond);
        }
        line(loss);
    }
    line(QStringLiteral("  结论：") + d.hint);
    if (!d.iceServers.isEmpty()) {
        line(QStringLiteral("ICE 服务器："));
        for (const QString& server : d.iceServers) {
            line(QStringLiteral("  ") + server);
        }
    }
    QString signalLine = QStringLiteral("信令：") + nameCounts(d.signalsSent);
    // Failures are mentioned only when there are some, while the sent list is always shown, as （无）
    // when empty.
    if (!d.signalsFailed.isEmpty()) {
        signalLine += QStringLiteral("；失败 ") + nameCounts(d.signalsFailed);
    }
    line(signalLine);
    return out;
}

} // namespace vt
