// The WebRTC call media engine over real GStreamer pipelines with test sources. Run inside
// scripts/with-call-netns: two engines in one process reach each other over the namespace's
// veth pair.
#include "await.h"
#include "core/audio/media_module.h"
#include "data/media/call_media_config.h"
#include "data/media/webrtc_call_media_engine.h"
#include "log_capture.h"
#include "test_main.h"
#include "waits.h"

#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

using namespace vt;
using namespace vt::test;

namespace {

av::RtcDevices testDevices()
{
    av::RtcDevices d;
    d.audioSource = QStringLiteral("audiotestsrc");
    d.videoSource = QStringLiteral("videotestsrc");
    d.audioSink = QStringLiteral("fakesink");
    d.width = 320;
    d.height = 240;
    d.framesPerSecond = 15;
    return d;
}

QJsonArray noServers()
{
    return {};
}

// Two engines wired to each other as the controller wires them through the signals.
struct Pair {
    WebrtcCallMediaEngine a { &noServers, {}, testDevices() };
    WebrtcCallMediaEngine b { &noServers, {}, testDevices() };
    int connectedA = 0;
    int connectedB = 0;
    QList<QJsonObject> toB; // candidates of A not yet delivered
    QList<QJsonObject> toA;

    Pair()
    {
        a.onIceCandidate = [this](const QJsonObject& c) { toB << c; };
        b.onIceCandidate = [this](const QJsonObject& c) { toA << c; };
        a.onConnected = [this] { ++connectedA; };
        b.onConnected = [this] { ++connectedB; };
    }
    // Hands over the candidates gathered so far.
    void deliver()
    {
        for (const QJsonObject& c : std::exchange(toB, {})) {
            vt::test::await(b.addIceCandidate(c));
        }
        for (const QJsonObject& c : std::exchange(toA, {})) {
            vt::test::await(a.addIceCandidate(c));
        }
    }
    QString negotiate(bool video)
    {
        vt::test::await(a.open(video));
        vt::test::await(b.open(video));
        const QString offer = vt::test::await(a.createOffer(video));
        const QString answer = vt::test::await(b.acceptOffer(offer, video));
        vt::test::await(a.applyAnswer(answer));
        return offer;
    }
    // Candidates keep flowing until both sides are connected.
    bool connect()
    {
        return QTest::qWaitFor(
            [this] {
                deliver();
                return connectedA > 0 && connectedB > 0;
            },
            20000);
    }
};

// Sorted kinds of "n 条：kind/dir, ..." of describeSdpDirections.
QStringList sections(const QString& described)
{
    QStringList items = described.section(QStringLiteral("条："), 1).split(QStringLiteral(", "));
    items.sort();
    return items;
}

// The SSRCs named by the "a=ssrc:" lines of each media section, in section order.
QList<QSet<QString>> sectionSsrcs(const QString& sdp)
{
    QList<QSet<QString>> out;
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u"m="_qs)) {
            out.append(QSet<QString>());
        } else if (!out.isEmpty() && line.startsWith(u"a=ssrc:"_qs)) {
            out.last().insert(line.mid(7).section(u' ', 0, 0));
        }
    }
    return out;
}

} // namespace

class TestCallMediaEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStringList missing;
        QVERIFY2(av::rtcBackend().available(&missing), qPrintable(missing.join(u", ")));
    }

    // A video call: three sections (microphone, spare audio, camera) all send-and-receive,
    // pictures and sound arrive on both sides, statistics count them, and closing leaves no
    // pipeline behind.
    void videoCallBothWays()
    {
        LogCapture log;
        {
            Pair p;
            const QString offer = p.negotiate(true);
            const QString described = describeSdpDirections(offer);
            QVERIFY2(described.startsWith(u"3 条："_qs), qPrintable(described));
            QCOMPARE(sections(described),
                (QStringList { u"audio/sendrecv"_qs, u"audio/sendrecv"_qs, u"video/sendrecv"_qs }));
            // The microphone and the camera each name their own SSRC.
            QSet<QString> named;
            for (const QSet<QString>& ssrcs : sectionSsrcs(offer)) {
                QVERIFY(ssrcs.size() <= 1);
                named += ssrcs;
            }
            QCOMPARE(named.size(), 2);
            QVERIFY(p.connect());
            QTRY_VERIFY_WITH_TIMEOUT(
                p.a.remoteFramesDecoded() > 5 && p.b.remoteFramesDecoded() > 5, 20000);
            QCOMPARE(p.a.remoteFrameSize(), QSize(320, 240));
            QVERIFY(p.a.hasRemoteStream());
            QVERIFY(p.a.remoteStream()->hasVideo());
            QVERIFY(p.a.hasLocalVideo());

            CallMediaSample first = vt::test::await(p.b.sampleStats());
            QTRY_VERIFY_WITH_TIMEOUT(
                vt::test::await(p.b.sampleStats()).bytesReceived > first.bytesReceived, 10000);
            const CallMediaSample sample = vt::test::await(p.b.sampleStats());
            QVERIFY2(sample.videoFramesDecoded > 0, qPrintable(sample.toString()));
            QVERIFY(sample.bytesSent > 0);
            QCOMPARE(sample.localCandidateType, u"host"_qs);

            // The camera switch goes off and on; the picture goes on flowing after.
            p.a.setCameraEnabled(false);
            QVERIFY(!p.a.hasLocalVideo());
            p.a.setCameraEnabled(true);
            const qint64 before = p.b.remoteFramesDecoded();
            QTRY_VERIFY_WITH_TIMEOUT(p.b.remoteFramesDecoded() > before + 3, 10000);

            QVERIFY(p.a.livePipelines() >= 2);
            vt::test::await(p.a.close());
            vt::test::await(p.b.close());
            QTRY_COMPARE(p.a.livePipelines(), 0);
            QVERIFY(!p.a.hasLocalStream());
            QVERIFY(vt::test::await(p.a.sampleStats()).bytesSent == 0);
        }
        // Logs carry directions, never the descriptions themselves.
        const QString all = log.lines().join(u'\n');
        QVERIFY(all.contains(u"[通话] 本机 offer：3 条："_qs));
        QVERIFY(!all.contains(u"a=fingerprint"_qs));
        QVERIFY(!all.contains(u"a=ice-pwd"_qs));
    }

    // Decoded pictures reach a QVideoSink as the call screens will show them.
    void picturesReachVideoSink()
    {
        Pair p;
        QVideoSink remote;
        QVideoSink local;
        p.a.setRemoteVideoSink(&remote);
        p.a.setLocalVideoSink(&local);
        QSignalSpy remoteFrames(&remote, &QVideoSink::videoFrameChanged);
        QSignalSpy localFrames(&local, &QVideoSink::videoFrameChanged);
        p.negotiate(true);
        QVERIFY(localFrames.count() > 0 || localFrames.wait(10000));
        QVERIFY(p.connect());
        QVERIFY(remoteFrames.count() > 0 || remoteFrames.wait(20000));
        QCOMPARE(remote.videoFrame().size(), QSize(320, 240));
        vt::test::await(p.a.close());
        vt::test::await(p.b.close());
    }

    // A call ended before it connects (a peer that answered but is never reached): the offer
    // went out and nothing came back, so the connection holds back what the microphone and
    // the camera send. The camera's preview goes on meanwhile; closing returns and leaves
    // nothing running.
    void closeBeforeConnected()
    {
        WebrtcCallMediaEngine e(&noServers, {}, testDevices());
        QVideoSink local;
        e.setLocalVideoSink(&local);
        vt::test::await(e.open(true));
        vt::test::await(e.createOffer(true));
        // The camera's pictures go on after the offer: by then both senders have been held.
        QSignalSpy localFrames(&local, &QVideoSink::videoFrameChanged);
        QTRY_VERIFY_WITH_TIMEOUT(localFrames.count() >= 5, 10000);
        vt::test::await(e.close());
        QVERIFY(!e.hasLocalStream());
        QTRY_COMPARE(e.livePipelines(), 0);
    }

    // A voice call has two audio sections and no picture.
    void voiceCall()
    {
        Pair p;
        const QString offer = p.negotiate(false);
        QCOMPARE(describeSdpDirections(offer), u"2 条：audio/sendrecv, audio/sendrecv"_qs);
        // The microphone's section names the one SSRC it sends with: the spare shares its
        // payload type, so a peer that routes by SSRC needs it.
        const QList<QSet<QString>> ssrcs = sectionSsrcs(offer);
        QCOMPARE(ssrcs.size(), 2);
        QCOMPARE(ssrcs.first().size(), 1);
        QVERIFY(!ssrcs.first().contains(u"0"_qs));
        QVERIFY(p.connect());
        QTRY_VERIFY_WITH_TIMEOUT(vt::test::await(p.a.sampleStats()).bytesReceived > 0, 10000);
        QVERIFY(!p.a.hasLocalVideo());
        vt::test::await(p.a.close());
        vt::test::await(p.b.close());
        QTRY_COMPARE(p.a.livePipelines(), 0);
    }

    // Candidates that come before the remote description wait and are added after it; the
    // call connects with them alone.
    void candidatesBeforeDescription()
    {
        Pair p;
        vt::test::await(p.a.open(true));
        vt::test::await(p.b.open(true));
        const QString offer = vt::test::await(p.a.createOffer(true));
        QVERIFY(QTest::qWaitFor([&] { return !p.toB.isEmpty(); }, 10000));
        // B has no remote description yet: A's candidates are held, in order.
        for (const QJsonObject& c : std::exchange(p.toB, {})) {
            vt::test::await(p.b.addIceCandidate(c));
        }
        // Empty and malformed lines are dropped or refused.
        vt::test::await(p.b.addIceCandidate(QJsonObject { { u"candidate"_qs, u""_qs } }));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
            vt::test::await(p.b.addIceCandidate(
                QJsonObject { { u"candidate"_qs, u"candidate:1 1 UDP 1 10.0.0.1 9 typ host"_qs },
                    { u"sdpMid"_qs, 3 } })));
        const QString answer = vt::test::await(p.b.acceptOffer(offer, true));
        vt::test::await(p.a.applyAnswer(answer));
        QVERIFY(p.connect());
        vt::test::await(p.a.close());
        vt::test::await(p.b.close());
    }

    // Operations that need a connection fail before open; close during open fails the open
    // and leaves nothing running; the engine serves the next call after.
    void closeDuringOpen()
    {
        WebrtcCallMediaEngine e(&noServers, {}, testDevices());
        QVERIFY_THROWS_EXCEPTION(CallMediaException, vt::test::await(e.createOffer(true)));
        vt::test::await(e.addIceCandidate(QJsonObject { { u"candidate"_qs, u"x"_qs } }));
        QCOMPARE(vt::test::await(e.sampleStats()).bytesSent, 0);

        bool failed = false;
        QString message;
        auto opening = [&]() -> QCoro::Task<> {
            try {
                co_await e.open(true);
            } catch (const CallMediaException& error) {
                failed = true;
                message = error.message();
            }
        };
        QCoro::Task<> first = opening();
        QCoro::Task<> second = opening(); // joins the first
        vt::test::await(e.close());
        vt::test::await(std::move(first));
        vt::test::await(std::move(second));
        QVERIFY(failed);
        QCOMPARE(message, u"取流途中通话已结束"_qs);
        QVERIFY(!e.hasLocalStream());
        QTRY_COMPARE(e.livePipelines(), 0);

        vt::test::await(e.open(false));
        vt::test::await(e.open(false)); // a connection exists: at once
        QVERIFY(e.hasLocalStream());
        QCOMPARE(e.livePipelines(), 1);
        vt::test::await(e.close());
        QTRY_COMPARE(e.livePipelines(), 0);
    }

    // A screen share replaces the camera's picture on the same sender: the peer's pictures
    // take the captured area's size, and stopping brings the camera back with its switch as
    // it was. A share of nothing picked, or of a window that does not exist, fails and leaves
    // the camera on the sender, switched on.
    void screenShareReplacesCamera()
    {
        QProcess xvfb;
        xvfb.start(u"Xvfb"_qs,
            { u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs, u"640x400x24"_qs, u"-nolisten"_qs,
                u"tcp"_qs });
        if (!xvfb.waitForStarted(5000)) {
            QSKIP("Xvfb is not installed");
        }
        QByteArray display;
        QVERIFY(QTest::qWaitFor(
            [&] {
                display += xvfb.readAllStandardOutput();
                return display.contains('\n');
            },
            10000));
        qputenv("DISPLAY", ":" + display.trimmed());

        Pair p;
        p.a.setScreenArea([](int index) -> std::optional<QRect> {
            return index == 0 ? std::optional(QRect(0, 0, 320, 200)) : std::nullopt;
        });
        p.negotiate(true);
        QVERIFY(p.connect());
        QTRY_COMPARE_WITH_TIMEOUT(p.b.remoteFrameSize(), QSize(320, 240), 20000);

        struct Refused {
            QString id;
            QString cause;
        };
        for (const Refused& r : { Refused { u""_qs, u"没有选中要共享的屏幕或窗口"_qs },
                 Refused { u"screen:3"_qs, u"没有这块屏幕：screen:3"_qs },
                 Refused { u"4294967295"_qs, u"the window is gone"_qs } }) {
            p.a.setCameraEnabled(false);
            try {
                vt::test::await(p.a.startScreenShare(r.id, false));
                QFAIL(qPrintable(u"shared "_qs + r.id));
            } catch (const CallMediaException& e) {
                QCOMPARE(e.message(), u"开始共享屏幕失败"_qs);
                QCOMPARE(e.cause(), r.cause);
            }
            QVERIFY(!p.a.isSharingScreen());
            // The camera is switched on again after every failed start.
            QVERIFY2(p.a.hasLocalVideo(), qPrintable(r.id));
        }
        // The camera still sends its picture.
        const qint64 before = p.b.remoteFramesDecoded();
        QTRY_VERIFY_WITH_TIMEOUT(p.b.remoteFramesDecoded() > before + 3, 10000);
        QCOMPARE(p.b.remoteFrameSize(), QSize(320, 240));

        p.a.setCameraEnabled(false);
        QCOMPARE(vt::test::await(p.a.startScreenShare(u"screen:0"_qs, true)),
            ScreenShareAudioRoute::unavailable);
        QVERIFY(p.a.isSharingScreen());
        QVERIFY(p.a.hasLocalVideo());
        QTRY_COMPARE_WITH_TIMEOUT(p.b.remoteFrameSize(), QSize(320, 200), 20000);
        // A recapture (the shared window came back) keeps the share and its picture.
        vt::test::await(p.a.recaptureScreenShare());
        QVERIFY(p.a.isSharingScreen());
        const qint64 recaptured = p.b.remoteFramesDecoded();
        QTRY_VERIFY_WITH_TIMEOUT(p.b.remoteFramesDecoded() > recaptured + 3, 10000);
        QCOMPARE(p.b.remoteFrameSize(), QSize(320, 200));

        vt::test::await(p.a.stopScreenShare());
        QVERIFY(!p.a.isSharingScreen());
        QVERIFY(!p.a.hasLocalVideo()); // off, as before the share
        p.a.setCameraEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(p.b.remoteFrameSize(), QSize(320, 240), 20000);

        vt::test::await(p.a.close());
        vt::test::await(p.b.close());
        QTRY_COMPARE(p.a.livePipelines(), 0);
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }

    // A device that does not exist fails the open as "no usable device".
    void missingDevice()
    {
        av::RtcDevices devices = testDevices();
        devices.videoSource = QStringLiteral("nosuchcamerasrc");
        WebrtcCallMediaEngine e(&noServers, {}, devices);
        try {
            vt::test::await(e.open(true));
            QFAIL("open succeeded");
        } catch (const CallMediaException& error) {
            QCOMPARE(error.message(), u"打开本机媒体失败"_qs);
            QCOMPARE(error.failure(), CallMediaFailure::device);
        }
        QVERIFY(!e.hasLocalStream());
        QTRY_COMPARE(e.livePipelines(), 0);
    }

    // A failing TURN reader still opens the call with the base list.
    void failingTurnReader()
    {
        LogCapture log;
        const QJsonArray base { QJsonObject {
            { u"urls"_qs, QJsonArray { u"stun:127.0.0.1:3478"_qs } } } };
        WebrtcCallMediaEngine e([base] { return base; },
            []() -> QCoro::Task<QJsonArray> {
                throw std::runtime_error("backend down");
                co_return QJsonArray {};
            },
            testDevices());
        QCOMPARE(e.iceServersDescription(), QStringList { u"stun:127.0.0.1:3478（无账号）"_qs });
        vt::test::await(e.open(false));
        QVERIFY(e.hasLocalStream());
        QVERIFY(log.lines().join(u'\n').contains(
            u"[通话] 取 TURN 凭据失败（改用只有 STUN 的列表）：backend down"_qs));
        vt::test::await(e.close());
    }

    // Against an independent WebRTC stack (aiortc): our offer, with the candidates we
    // gathered, answered by the other stack; the call connects over DTLS-SRTP and carries
    // pictures and sound both ways.
    void interopWithAiortc()
    {
        const QString python = u"/usr/bin/python3"_qs;
        if (QProcess::execute(python, { u"-c"_qs, u"import aiortc"_qs }) != 0) {
            QSKIP("python3-aiortc is not installed");
        }
        WebrtcCallMediaEngine e(&noServers, {}, testDevices());
        QList<QJsonObject> candidates;
        int connected = 0;
        e.onIceCandidate = [&candidates](const QJsonObject& c) { candidates << c; };
        e.onConnected = [&connected] { ++connected; };
        vt::test::await(e.open(true));
        const QString offer = vt::test::await(e.createOffer(true));
        // The other side takes no candidates after the description: it gets what we have
        // gathered on the veth pair, with the offer.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::any_of(candidates.begin(), candidates.end(), [](const QJsonObject& c) {
                    return c.value(u"candidate"_qs).toString().contains(u"10.77.0."_qs);
                });
            },
            10000));
        // The rest of the gathering round: until no new candidate comes for a while.
        QVERIFY(untilQuiet([&] { return qint64(candidates.size()); }, 150, 10000));
        QStringList sdp = offer.split(u"\r\n"_qs);
        int section = -1;
        QStringList withCandidates;
        for (const QString& line : sdp) {
            if (line.startsWith(u"m="_qs)) {
                ++section;
            }
            if (line.isEmpty()) {
                continue;
            }
            withCandidates << line;
            if (section >= 0 && line.startsWith(u"a=mid:"_qs)) {
                for (const QJsonObject& c : candidates) {
                    if (c.value(u"sdpMLineIndex"_qs).toInt() == section) {
                        withCandidates << u"a="_qs + c.value(u"candidate"_qs).toString();
                    }
                }
            }
        }

        QProcess peer;
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(python, { QStringLiteral(VT_AIORTC_PEER) });
        QVERIFY(peer.waitForStarted(5000));
        peer.write(QJsonDocument(
                       QJsonObject { { u"sdp"_qs, withCandidates.join(u"\r\n"_qs) + u"\r\n"_qs } })
                       .toJson(QJsonDocument::Compact)
            + '\n');
        QVERIFY(QTest::qWaitFor([&] { return peer.canReadLine(); }, 20000));
        const QString answer
            = QJsonDocument::fromJson(peer.readLine()).object().value(u"sdp"_qs).toString();
        QVERIFY(answer.startsWith(u"v=0"_qs));
        vt::test::await(e.applyAnswer(answer));

        QTRY_VERIFY_WITH_TIMEOUT(connected > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(e.remoteFramesDecoded() > 10, 20000);
        QCOMPARE(e.remoteFrameSize(), QSize(320, 240));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const CallMediaSample s = vt::test::await(e.sampleStats());
                return s.bytesReceived - s.videoBytesReceived > 1000;
            }(),
            10000);

        // The peer answers once it has decoded enough of ours, as late as its machine makes it.
        peer.write("report\n");
        QVERIFY(QTest::qWaitFor([&] { return peer.canReadLine(); }, 30000));
        const QJsonObject report = QJsonDocument::fromJson(peer.readLine()).object();
        const QByteArray said = QJsonDocument(report).toJson(QJsonDocument::Compact);
        QVERIFY2(report.value(u"video"_qs).toInt() > 10, said.constData());
        // Both audio sections carry payload 111: aiortc places the microphone's packets
        // only by the SSRC our offer names for that section.
        QVERIFY2(report.value(u"audio"_qs).toInt() > 10, said.constData());
        QCOMPARE(report.value(u"videoSize"_qs).toString(), u"320x240"_qs);
        QCOMPARE(report.value(u"state"_qs).toString(), u"connected"_qs);
        QVERIFY(peer.waitForFinished(10000));

        vt::test::await(e.close());
        QTRY_COMPARE(e.livePipelines(), 0);
    }
};

VT_TEST_MAIN(TestCallMediaEngine)
#include "test_call_media_engine.moc"
