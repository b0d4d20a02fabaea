// Call diagnostics: the recorder, the verdict rules, statistics parsing and the report.
#include "data/media/call_media_engine.h"
#include "data/media/call_media_sample.h"
#include "domain/call/call_diagnostics.h"
#include "test_main.h"

#include <QJsonArray>
#include <QTest>

using namespace vt;

namespace {

// A recorder on a clock the test moves.
struct Timed {
    // A fixed start keeps the date line in summaryGolden() the same on every run. Declared before
    // recorder, whose clock function reads it.
    QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2));
    // The function holds this object's address, so a Timed must stay where it was made and not be
    // copied or moved.
    CallDiagnosticsRecorder recorder { [this] { return now; } };
    // Moves the clock alone; the recorder notices at its next call.
    void after(qint64 ms) { now = now.addMSecs(ms); }
};

// Of these lines the tests use the kind after "typ"; the rest is there to give them the shape of
// real ICE candidates.
const char* const kHost = "candidate:1 1 udp 2122 192.168.1.5 50000 typ host generation 0";
const char* const kSrflx = "candidate:2 1 udp 1686 203.0.113.7 40000 typ srflx raddr 0.0.0.0";
const char* const kRelay = "candidate:3 1 udp 41 198.51.100.2 3478 typ relay raddr 0.0.0.0";

CallStatsReport report(const char* id, const char* type, QJsonObject values)
{
    return CallStatsReport { QString::fromLatin1(id), QString::fromLatin1(type),
        std::move(values) };
}

} // namespace

// Most tests drive a recorder through a short call and read its snapshot; the others give
// hand-made input to the parsing, describing and classifying functions.
class TestCallDiagnostics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The verdict depends on four things, looked at in turn: whether a call began, whether it
    // connected, the selected pair, and the kinds of local candidates. An empty pair column means
    // that no sample is recorded.
    void verdicts_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<QString>("verdict");
        const QStringList none;
        const QString host = QString::fromLatin1(kHost);
        const QString srflx = QString::fromLatin1(kSrflx);
        const QString relay = QString::fromLatin1(kRelay);
        QTest::newRow("1 no call")
            << false << false << none << QString() << QStringLiteral("还没有通话记录");
        // The selected pair outweighs the list: host and srflx were gathered, yet the traffic goes
        // through the relay.
        QTest::newRow("2 relayed pair")
            << true << true << QStringList { host, srflx } << u"relay"_qs
            << QStringLiteral("已连通，但走的是 TURN 中转（直连没打成功，中转费服务器带宽）");
        // No pair is known here, so the kinds decide. With nothing but relay candidates the
        // connection can only be relayed.
        QTest::newRow("3 only relay")
            << true << true << QStringList { relay, relay } << QString()
            << QStringLiteral("已连通：本机只有 relay 候选，只能走 TURN 中转");
        QTest::newRow("4 p2p") << true << true << QStringList { host, host, srflx } << u"srflx"_qs
                               << QStringLiteral("已连通：点对点直连（P2P）");
        // Host alone while connected means the two sides met on the local network; the same list
        // without a connection is row 8.
        QTest::newRow("5 lan") << true << true << QStringList { host } << QString()
                               << QStringLiteral("已连通：局域网内直连（没拿到公网地址）");
        QTest::newRow("6 no local candidates")
            << true << true << none << QString()
            << QStringLiteral("已连通（没记录到本机候选，可能是统计被系统裁剪）");
        QTest::newRow("7 nothing at all")
            << true << false << none << QString()
            << QStringLiteral("一条本机候选都没有：ICE 服务器配置不合法（地址缺 stun:/turn: "
                              "前缀）或麦克风权限没给");
        QTest::newRow("8 host only")
            << true << false << QStringList { host, host } << QString()
            << QStringLiteral("只拿到本机地址（host）：STUN 没起作用 —— 检查站点那栏 ICE "
                              "地址、或当前网络把 STUN 挡了");
        // A relay candidate is present and the call still failed, which sets this row apart from
        // row 10, where srflx is there but no relay.
        QTest::newRow("9 turn unreachable")
            << true << false << QStringList { srflx, relay } << QString()
            << QStringLiteral("连 TURN 地址都没连上：检查 TURN 的地址、账号密码与证书");
        QTest::newRow("10 symmetric nat")
            << true << false << QStringList { host, srflx } << QString()
            << QStringLiteral("有公网地址（srflx）还是连不上：典型的对称 NAT / "
                              "移动网络，这种必须部署 TURN 中转");
    }

    void verdicts()
    {
        QFETCH(bool, started);
        QFETCH(bool, connected);
        QFETCH(QStringList, candidates);
        QFETCH(QString, pair);
        QFETCH(QString, verdict);
        Timed t;
        // Row 1 skips begin() while the calls below still run, so they must not make the recorder
        // believe a call took place.
        if (started) {
            // The first argument is true for an outgoing call and the last one for video, as the
            // report headings in summaryGolden() show.
            t.recorder.begin(true, {}, u"Bob"_qs, false);
        }
        for (const QString& c : candidates) {
            t.recorder.localCandidate(c);
        }
        t.recorder.setConnected(connected);
        if (!pair.isEmpty()) {
            CallMediaSample s;
            s.localCandidateType = pair;
            // The far end stays host in each row, so the local type makes the difference here.
            // summaryGolden() has the opposite case, with the relay at the far end.
            s.remoteCandidateType = u"host"_qs;
            t.recorder.sample(s);
        }
        QCOMPARE(t.recorder.snapshot().hint, verdict);
    }

    void candidateKinds()
    {
        QCOMPARE(iceCandidateKind(QString::fromLatin1(kHost)), IceCandidateKind::host);
        // The kind is matched without regard to case.
        QCOMPARE(
            iceCandidateKind(u"candidate:1 1 udp 1 1.2.3.4 5 typ HOST"_qs), IceCandidateKind::host);
        // A known kind of its own, not folded into srflx.
        QCOMPARE(iceCandidateKind(u"candidate:1 1 udp 1 1.2.3.4 5 typ prflx"_qs),
            IceCandidateKind::prflx);
        QCOMPARE(iceCandidateKind(u"candidate:1 1 udp 1 1.2.3.4 5"_qs), IceCandidateKind::unknown);
        // "typ" has to be a whole word: "typical" merely starts with it, so the "host" after it
        // does not count.
        QCOMPARE(iceCandidateKind(u"candidate:1 typical host"_qs), IceCandidateKind::unknown);
    }

    void recorderEdges()
    {
        Timed t;
        // Without a running call an event has nowhere to go and is dropped, not kept for the next
        // call.
        t.recorder.event(u"before any call"_qs);
        QCOMPARE(t.recorder.snapshot().hint, u"还没有通话记录"_qs);
        QVERIFY(t.recorder.snapshot().events.isEmpty());
        t.recorder.begin(false, {}, u"Bob"_qs, true);
        // begin() has already recorded one event, so these 200 make 201, one more than the list
        // holds.
        for (int i = 0; i < 200; ++i) {
            t.recorder.event(QString::number(i));
        }
        const CallDiagnostics d = t.recorder.snapshot();
        QCOMPARE(d.events.size(), 200);
        QCOMPARE(d.events.first().text, u"0"_qs); // "收到来电" went first
        t.recorder.setConnected(true);
        t.recorder.setConnected(true);
        t.recorder.finish(0);
        // A second finish() is ignored. Had it been recorded, the last event would show a duration
        // of 12 seconds; the zero given first leaves the duration out of the text.
        t.recorder.finish(12);
        const CallDiagnostics end = t.recorder.snapshot();
        QCOMPARE(end.events.at(end.events.size() - 2).text, u"ICE 已连通"_qs);
        QCOMPARE(end.events.last().text, u"通话结束"_qs);

        // Rates over the time between traffic samples; an empty sample moves neither.
        Timed r;
        // A new recorder, so the byte counters and round trips below start from nothing.
        r.recorder.begin(true, {}, {}, false);
        CallMediaSample s;
        s.bytesSent = 10'000;
        s.bytesReceived = 5'000;
        s.roundTripMs = 40;
        // The first sample just sets the baseline, since a rate needs two.
        r.recorder.sample(s);
        r.after(3000);
        s.bytesSent = 40'000;
        s.bytesReceived = 5'000;
        s.roundTripMs = 20;
        r.recorder.sample(s);
        r.after(3000);
        // Three more seconds have passed without any counters. Treating the missing bytes as zero
        // would spoil both rates, so the last ones stand.
        r.recorder.sample(CallMediaSample {});
        const CallDiagnostics rates = r.recorder.snapshot();
        // 30 000 bytes in 3 seconds are 10 000 bytes or 80 000 bits a second, so 80 with a kilobit
        // of 1000. The received count did not change, which gives a rate of 0, not an absent one.
        QCOMPARE(qRound(*rates.upKbps), 80);
        QCOMPARE(qRound(*rates.downKbps), 0);
        // The empty sample must not pull the minimum down to 0, though it does count towards
        // sampleCount.
        QCOMPARE(*rates.minRttMs, 20);
        QCOMPARE(*rates.maxRttMs, 40);
        QCOMPARE(rates.sampleCount, 3);
        QVERIFY(!rates.lastSample->roundTripMs || *rates.lastSample->roundTripMs == 0);
    }

    void statistics()
    {
        // Pairs name their candidates by id, so the types come from a lookup across the list.
        // Values arrive in mixed forms, such as "TRUE" for a flag or "4096" for a number.
        const QList<CallStatsReport> reports {
            report("L1", "local-candidate", { { u"candidateType"_qs, u"srflx"_qs } }),
            report("R1", "remote-candidate", { { u"candidateType"_qs, u"host"_qs } }),
            report("L2", "local-candidate", { { u"candidateType"_qs, u"relay"_qs } }),
            report("P1", "candidate-pair",
                { { u"selected"_qs, u"TRUE"_qs }, { u"localCandidateId"_qs, u"L1"_qs },
                    { u"remoteCandidateId"_qs, u"R1"_qs }, { u"currentRoundTripTime"_qs, 0.042 },
                    { u"protocol"_qs, u"udp"_qs } }),
            report("P2", "candidate-pair",
                { { u"state"_qs, u"succeeded"_qs }, { u"localCandidateId"_qs, u"L2"_qs } }),
            report("O1", "outbound-rtp",
                { { u"kind"_qs, u"video"_qs }, { u"bytesSent"_qs, 2048 }, { u"framesSent"_qs, 30 },
                    { u"framesPerSecond"_qs, 15 } }),
            report(
                "O2", "outbound-rtp", { { u"kind"_qs, u"audio"_qs }, { u"bytesSent"_qs, 1000 } }),
            report("I1", "inbound-rtp",
                { { u"mediaType"_qs, u"video"_qs }, { u"bytesReceived"_qs, u"4096"_qs },
                    { u"framesReceived"_qs, 25 }, { u"framesDecoded"_qs, 24 },
                    { u"packetsLost"_qs, 2 }, { u"jitter"_qs, 0.004 },
                    { u"framesPerSecond"_qs, 24 } }),
            report("I2", "inbound-rtp",
                { { u"kind"_qs, u"audio"_qs }, { u"bytesReceived"_qs, 500 },
                    { u"jitter"_qs, u"0.02"_qs } }),
            report("I3", "inbound-rtp", { { u"kind"_qs, u"audio"_qs }, { u"jitter"_qs, 150 } }),
            report("X1", "remote-inbound-rtp", { { u"packetsLost"_qs, 3 } }),
        };
        const CallMediaSample s = parseCallMediaSample(reports);
        // P2 has merely succeeded, so it does not displace P1, which is marked as selected.
        QCOMPARE(s.localCandidateType, u"srflx"_qs); // the selected pair, not the later one
        QCOMPARE(s.remoteCandidateType, u"host"_qs);
        // Round trips are reported in seconds: 0.042 becomes 42 ms.
        QCOMPARE(*s.roundTripMs, 42);
        QCOMPARE(s.protocol, u"udp"_qs);
        // Audio and video are added up: 2048 + 1000 sent, and 4096 + 500 received.
        QCOMPARE(s.bytesSent, 3048);
        QCOMPARE(s.bytesReceived, 4596);
        // Two lost on the way in, plus three that the peer reports for the way out.
        QCOMPARE(s.packetsLost, 5);
        // 0.004 and "0.02" are read as seconds and give 4 and 20, while 150 is taken as
        // milliseconds already. The three streams are summed.
        QCOMPARE(s.jitterMs, 4 + 20 + 150);
        // The incoming video's rate, not the 15 of the outgoing one.
        QCOMPARE(s.framesPerSecond, 24);
        // Counts video streams alone, hence 2048 bytes as 2KB and not the total of 3048. I1 is
        // known as video by "mediaType", which stands in for a missing "kind".
        QCOMPARE(s.videoFlowSummary(), u"video sent=30 帧/2KB·recv=25 帧/decoded=24 帧/4KB"_qs);
        QVERIFY(!s.relayed());
        // No reports leave the round trip unset, so a reader can tell unknown from 0 ms.
        QVERIFY(!parseCallMediaSample({}).roundTripMs);
    }

    // webrtcbin's reports: its pairs carry no round trip, which the peer's receiver reports
    // give instead; a receiver report may count more duplicates than losses, and a loss
    // below zero reads as none.
    void statisticsAsWebrtcbinWritesThem()
    {
        const QList<CallStatsReport> reports {
            report("P1", "candidate-pair",
                { { u"selected"_qs, true }, { u"protocol"_qs, u"udp"_qs } }),
            report("I1", "inbound-rtp",
                { { u"kind"_qs, u"audio"_qs }, { u"bytesReceived"_qs, 900 },
                    { u"packetsLost"_qs, -1 } }),
            report("X1", "remote-inbound-rtp",
                { { u"packetsLost"_qs, -1 }, { u"roundTripTime"_qs, 0.0031 } }),
            report("X2", "remote-inbound-rtp",
                { { u"packetsLost"_qs, 4 }, { u"roundTripTime"_qs, 0.012 } }),
        };
        const CallMediaSample s = parseCallMediaSample(reports);
        // The receiver reports offer 3 and 12 ms; the result is the one that is both larger and
        // later.
        QCOMPARE(*s.roundTripMs, 12);
        // Each -1 is raised to zero before adding. A plain sum would give 2 and hide half of the
        // real losses.
        QCOMPARE(s.packetsLost, 4);
        QCOMPARE(s.bytesReceived, 900);
        // A pair that names its own round trip keeps it.
        QList<CallStatsReport> own = reports;
        // Changes the copy alone, because QList detaches on write. Index 0 is the candidate pair,
        // and its 0.05 seconds now win over the receiver reports.
        own[0].values.insert(u"currentRoundTripTime"_qs, 0.05);
        QCOMPARE(*parseCallMediaSample(own).roundTripMs, 50);
    }

    void iceServersAndMediaFailures()
    {
        // "urls" may be a list or a single text. The second server has an empty user name but a
        // credential, and that is enough to be described as having an account.
        const QJsonArray servers {
            QJsonObject { { u"urls"_qs, QJsonArray { u"stun:a:3478"_qs, u"stun:b:3478"_qs } } },
            QJsonObject { { u"urls"_qs, u"turn:t:3478"_qs }, { u"username"_qs, QString() },
                { u"credential"_qs, u"s3cret-pass"_qs } },
        };
        const QStringList described = describeIceServers(servers);
        QCOMPARE(described,
            (QStringList {
                u"stun:a:3478, stun:b:3478（无账号）"_qs, u"turn:t:3478（带账号）"_qs }));
        // The descriptions end up in the report, so they say that an account exists without
        // showing any part of it.
        QVERIFY(!described.join(u' ').contains(u"s3cret"));

        // The flag tells whether video was asked for. A message that names video points to the
        // camera; one that names nothing blames both devices in a video call and the microphone in
        // a voice call.
        QCOMPARE(classifyMediaFailure(u"NotAllowedError: video permission denied"_qs, true),
            CallMediaFailure::camera);
        QCOMPARE(classifyMediaFailure(u"Permission denied"_qs, true), CallMediaFailure::both);
        QCOMPARE(
            classifyMediaFailure(u"Permission denied"_qs, false), CallMediaFailure::microphone);
        QCOMPARE(
            classifyMediaFailure(u"Requested device not found"_qs, true), CallMediaFailure::device);
        QCOMPARE(classifyMediaFailure(u"something odd"_qs, true), CallMediaFailure::unknown);
    }

    // The report of a scripted call, line by line; it names no account, secret or SDP.
    void summaryGolden()
    {
        // A default value stands for no call and gives this single line, without the headings of a
        // full report.
        QCOMPARE(buildCallSummary(CallDiagnostics {}), u"通话诊断：还没有通话记录\n"_qs);
        Timed t;
        t.recorder.begin(true,
            describeIceServers(QJsonArray { QJsonObject { { u"urls"_qs, u"turn:t:3478"_qs },
                { u"username"_qs, u"alice-turn"_qs }, { u"credential"_qs, u"pw-123"_qs } } }),
            u"Bob"_qs, true);
        t.after(1250);
        t.recorder.event(u"取本机媒体（视频）"_qs);
        // Sent signals get no line in the timeline; they are counted by name for the last line of
        // the report.
        t.recorder.signalSent(u"calling"_qs);
        t.recorder.localCandidate(QString::fromLatin1(kHost));
        t.recorder.localCandidate(QString::fromLatin1(kSrflx));
        t.recorder.remoteCandidate(QString::fromLatin1(kRelay));
        t.after(2000);
        t.recorder.signalSent(u"offer"_qs);
        t.recorder.signalSent(u"iceCandidate"_qs);
        t.recorder.signalSent(u"iceCandidate"_qs);
        // A failure does get a timeline line, and it has its own count: the report shows 2 sent
        // and 1 failed.
        t.recorder.signalFailed(u"iceCandidate"_qs, u"网络不可用"_qs);
        t.recorder.setConnected(true);
        CallMediaSample s;
        s.localCandidateType = u"srflx"_qs;
        // Only the far end is relayed, and the verdict still speaks of TURN: a relay at either end
        // is enough.
        s.remoteCandidateType = u"relay"_qs;
        s.protocol = u"udp"_qs;
        s.roundTripMs = 35;
        s.bytesSent = 12'000;
        s.bytesReceived = 24'000;
        s.packetsLost = 1;
        s.jitterMs = 7;
        s.framesPerSecond = 15;
        t.recorder.sample(s);
        t.after(3000);
        // Both counters grow by 30 000 bytes in 3 seconds, which gives the 80kbps in each
        // direction.
        s.bytesSent = 42'000;
        s.bytesReceived = 54'000;
        s.roundTripMs = 28;
        t.recorder.sample(s);
        t.after(4000);
        // The event time comes from the clock: 1250 + 2000 + 3000 + 4000 ms is +10.25s. The
        // duration of 7 seconds is what the caller passes in and is not derived from it.
        t.recorder.finish(7);
        // Compared as a whole, so a change of wording, spacing or line order in the report has to
        // be made here as well. The round trip shown first is the latest, followed by the lowest
        // and the highest.
        const QString golden = QStringLiteral(
            "通话诊断 · 2026-03-05 09:07:02 · 视频 / 主叫 · 对端=Bob\n"
            "时间线（相对开始）：\n"
            "  +0.00s  开始拨号\n"
            "  +1.25s  取本机媒体（视频）\n"
            "  +3.25s  iceCandidate 发送失败：网络不可用\n"
            "  +3.25s  ICE 已连通\n"
            "  +10.25s  通话结束（时长 00:00:07）\n"
            "候选：\n"
            "  本机 2 条：host 1 / srflx 1\n"
            "  对方 1 条：relay 1\n"
            "连接：\n"
            "  选中候选对：srflx → relay（udp）\n"
            "  RTT 28ms（最低 28 / 最高 35）\n"
            "  上行 80kbps / 下行 80kbps（采样 2 次）\n"
            "  丢包 1 / 抖动 7ms / 15fps\n"
            "  结论：已连通，但走的是 TURN 中转（直连没打成功，中转费服务器带宽）\n"
            "ICE 服务器：\n"
            "  turn:t:3478（带账号）\n"
            "信令：calling 1 / offer 1 / iceCandidate 2；失败 iceCandidate 1\n");
        const QString summary = buildCallSummary(t.recorder.snapshot());
        QCOMPARE(summary, golden);
        // The user name and the credential were handed to describeIceServers() above; "v=0" is how
        // an SDP description begins.
        for (const char* secret : { "alice-turn", "pw-123", "v=0" }) {
            QVERIFY(!summary.contains(QLatin1String(secret)));
        }

        // Without samples: no pair, RTT, rate or loss lines.
        Timed quiet;
        // An incoming voice call without a peer name, so the heading ends after the direction.
        quiet.recorder.begin(false, {}, {}, false);
        const QString bare = buildCallSummary(quiet.recorder.snapshot());
        QVERIFY(bare.contains(u"  还没有统计采样（没连通时也可能一直没有）\n"_qs));
        QVERIFY(!bare.contains(u"RTT"_qs) && !bare.contains(u"上行"_qs));
        QVERIFY(bare.startsWith(u"通话诊断 · 2026-03-05 09:07:02 · 语音 / 被叫\n"_qs));
        // The signalling line is written even when nothing was sent, and it closes the report.
        QVERIFY(bare.endsWith(u"信令：（无）\n"_qs));
    }
};

VT_TEST_GUILESS_MAIN(TestCallDiagnostics)
#include "test_call_diagnostics.moc"
