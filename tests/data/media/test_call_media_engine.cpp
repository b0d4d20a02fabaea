// The WebRTC call media engine over real GStreamer pipelines with test sources. Run inside
// scripts/with-call-netns: two engines in one process reach each other over the namespace's
// veth pair.
#include "await.h"
#include "core/audio/media_module.h"
#include "core/util/pending.h"
#include "data/media/call_media_config.h"
#include "data/media/webrtc_call_media_engine.h"
#include "log_capture.h"
#include "test_main.h"
#include "waits.h"
#include "xvfb_display.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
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
    d.systemSound = QStringLiteral("audiotestsrc is-live=true wave=ticks");
    d.width = 320;
    d.height = 240;
    d.framesPerSecond = 15;
    return d;
}

QJsonArray noServers()
{
    return {};
}

// TURN servers that come once the test lets them through: none.
QCoro::Task<QJsonArray> turnOf(Pending<QJsonArray> gate)
{
    co_return co_await gate;
}

// How a caller's request ended: "none" when it did not fail, else the engine's failure as
// "message" or "message: cause".
template <typename T> void hearFailure(QCoro::Task<T> request, QStringList& heard)
{
    [](QCoro::Task<T> r, QStringList& out) -> QCoro::Task<> {
        try {
            co_await std::move(r);
            out << u"none"_qs;
        } catch (const CallMediaException& e) {
            out << (e.cause().isEmpty() ? e.message() : e.message() + u": "_qs + e.cause());
        } catch (const std::exception& e) {
            out << QString::fromUtf8(e.what());
        }
    }(std::move(request), heard);
}

// Two engines wired to each other as the controller wires them through the signals.
struct Pair {
    WebrtcCallMediaEngine a;
    WebrtcCallMediaEngine b { &noServers, {}, testDevices() };
    int connectedA = 0;
    int connectedB = 0;
    QList<QJsonObject> toB; // candidates of A not yet delivered
    QList<QJsonObject> toA;

    explicit Pair(const av::RtcDevices& devicesOfA = testDevices())
        : a(&noServers, {}, devicesOfA)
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

// The rtpmap lines of Opus in an SDP.
QStringList opusLines(const QString& sdp)
{
    QStringList out;
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u"a=rtpmap:"_qs) && line.contains(u"opus"_qs, Qt::CaseInsensitive)) {
            out << line;
        }
    }
    return out;
}

// Every Opus line reads "opus/48000/2" (any letter case), as WebRTC peers require.
bool opusStereo(const QString& sdp, int sections)
{
    const QStringList lines = opusLines(sdp);
    return lines.size() == sections
        && std::all_of(lines.begin(), lines.end(),
            [](const QString& l) { return l.endsWith(u"/48000/2"_qs, Qt::CaseInsensitive); });
}

// `answer` as a browser writes it when it rejects the section at `index`: port 0, no
// direction to speak of, out of the bundle group, and ICE credentials of its own.
QString rejectSection(const QString& answer, int index)
{
    QStringList out;
    int section = -1;
    QString mid;
    const QStringList lines = answer.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        if (line.startsWith(u"m="_qs)) {
            ++section;
        }
        if (section == index && line.startsWith(u"a=mid:"_qs)) {
            mid = line.mid(6);
        }
    }
    section = -1;
    for (QString line : lines) {
        if (line.startsWith(u"m="_qs)) {
            ++section;
            if (section == index) {
                QStringList words = line.split(u' ');
                words[1] = u"0"_qs;
                line = words.join(u' ');
            }
        } else if (section == index) {
            if (line.startsWith(u"a=ice-ufrag:"_qs)) {
                line = u"a=ice-ufrag:rejectedUfrag"_qs;
            } else if (line.startsWith(u"a=ice-pwd:"_qs)) {
                line = u"a=ice-pwd:rejectedSectionPassword123"_qs;
            } else if (line == u"a=sendrecv"_qs || line == u"a=recvonly"_qs
                || line == u"a=sendonly"_qs) {
                line = u"a=inactive"_qs;
            } else if (line.startsWith(u"a=ssrc"_qs) || line.startsWith(u"a=candidate"_qs)) {
                continue;
            }
        } else if (section < 0 && line.startsWith(u"a=group:BUNDLE"_qs)) {
            QStringList words = line.split(u' ');
            words.removeAll(mid);
            line = words.join(u' ');
        }
        out << line;
    }
    return out.join(u"\r\n"_qs);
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
            // Opus reads "opus/48000/2" in both audio sections, from the first offer on.
            QVERIFY2(opusStereo(offer, 2), qPrintable(opusLines(offer).join(u" | ")));
            // The microphone, the spare and the camera each name their own SSRC.
            QSet<QString> named;
            for (const QSet<QString>& ssrcs : sectionSsrcs(offer)) {
                QVERIFY(ssrcs.size() <= 1);
                named += ssrcs;
            }
            QCOMPARE(named.size(), 3);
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
            // Both ways of the picture count, and the peer's receiver reports give the round
            // trip (webrtcbin's pairs carry none) once they come, a few seconds in.
            QVERIFY2(sample.videoFramesSent > 0 && sample.videoFramesReceived > 0
                    && sample.videoBytesSent > 0 && sample.videoBytesReceived > 0,
                qPrintable(sample.toString()));
            QVERIFY(sample.packetsLost >= 0);
            QTRY_VERIFY_WITH_TIMEOUT(
                vt::test::await(p.b.sampleStats()).roundTripMs.value_or(0) > 0, 20000);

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
        vt::test::await(p.a.open(false));
        vt::test::await(p.b.open(false));
        const QString offer = vt::test::await(p.a.createOffer(false));
        const QString answer = vt::test::await(p.b.acceptOffer(offer, false));
        vt::test::await(p.a.applyAnswer(answer));
        QCOMPARE(describeSdpDirections(offer), u"2 条：audio/sendrecv, audio/sendrecv"_qs);
        // Offered and answered, every Opus line names its two channels.
        QVERIFY2(opusStereo(offer, 2), qPrintable(opusLines(offer).join(u" | ")));
        QVERIFY2(opusStereo(answer, 2), qPrintable(opusLines(answer).join(u" | ")));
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

    // The engine goes without close() (its window torn down) while a step waits on the TURN
    // servers or on webrtcbin: each caller hears what a call ended under it always answered,
    // a second open joined to the first as well, nothing of the step runs on in the freed
    // engine, and its pipeline goes with it.
    void goneWhileAStepWaits_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("heard");
        const QString ended = u"取流途中通话已结束"_qs;
        QTest::newRow("open, TURN servers still coming")
            << u"turn"_qs << QStringList { ended, ended };
        QTest::newRow("open, devices starting") << u"open"_qs << QStringList { ended, ended };
        QTest::newRow("offer") << u"offer"_qs << QStringList { u"创建 offer 失败: closed"_qs };
        QTest::newRow("answer to the peer's offer")
            << u"accept"_qs << QStringList { u"响应 offer 失败: closed"_qs };
        QTest::newRow("the peer's answer")
            << u"apply"_qs << QStringList { u"设置对方 answer 失败: closed"_qs };
    }

    void goneWhileAStepWaits()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, heard);
        const Pending<QJsonArray> turn;
        const bool gated = step == u"turn";
        WebrtcCallMediaEngine::TurnReader reader;
        if (gated) {
            reader = [turn] { return turnOf(turn); };
        }
        auto e = std::make_unique<WebrtcCallMediaEngine>(&noServers, reader, testDevices());
        WebrtcCallMediaEngine peer(&noServers, {}, testDevices());
        QStringList ends;
        if (step == u"turn" || step == u"open") {
            hearFailure(e->open(false), ends);
            hearFailure(e->open(false), ends); // joins the first
        } else if (step == u"offer") {
            vt::test::await(e->open(false));
            hearFailure(e->createOffer(false), ends);
        } else if (step == u"accept") {
            vt::test::await(peer.open(false));
            const QString offer = vt::test::await(peer.createOffer(false));
            vt::test::await(e->open(false));
            hearFailure(e->acceptOffer(offer, false), ends);
        } else {
            vt::test::await(e->open(false));
            const QString offer = vt::test::await(e->createOffer(false));
            vt::test::await(peer.open(false));
            const QString answer = vt::test::await(peer.acceptOffer(offer, false));
            hearFailure(e->applyAnswer(answer), ends);
        }
        QCOMPARE(ends, QStringList());
        e.reset();
        if (gated) {
            turn.resolve(QJsonArray {});
        }
        QTRY_COMPARE(ends, heard);
        vt::test::await(peer.close());
        QTRY_COMPARE(av::rtcBackend().livePipelines(), 0);
    }

    // A peer that turns one section down (port 0, credentials of its own, as a browser
    // does): whichever section it is, the call connects on the bundle and carries pictures
    // and sound both ways.
    void rejectedSectionTolerated()
    {
        // The spare audio section (last), and the camera's.
        for (const QString& kind : { u"spare"_qs, u"video"_qs }) {
            Pair p;
            vt::test::await(p.a.open(true));
            vt::test::await(p.b.open(true));
            const QString offer = vt::test::await(p.a.createOffer(true));
            const QString answer = vt::test::await(p.b.acceptOffer(offer, true));
            int index = -1;
            int section = -1;
            for (const QString& line : answer.split(u"\r\n"_qs)) {
                if (line.startsWith(u"m="_qs)) {
                    ++section;
                    if ((kind == u"video" && line.startsWith(u"m=video"_qs))
                        || (kind == u"spare" && line.startsWith(u"m=audio"_qs))) {
                        index = section; // the last audio section is the spare one
                    }
                }
            }
            QVERIFY(index > 0);
            const QString rejected = rejectSection(answer, index);
            QVERIFY(rejected.contains(u"a=ice-ufrag:rejectedUfrag"_qs));
            vt::test::await(p.a.applyAnswer(rejected));
            QVERIFY2(p.connect(), qPrintable(kind));
            // Both figures from one reading: pictures keep coming between two readings
            // and can outgrow the sound that came in all along.
            const auto soundIn = [&p] {
                const auto stats = vt::test::await(p.a.sampleStats());
                return stats.bytesReceived - stats.videoBytesReceived;
            };
            QTRY_VERIFY_WITH_TIMEOUT(soundIn() > 1000, 20000);
            if (kind == u"spare") {
                QTRY_VERIFY_WITH_TIMEOUT(
                    p.a.remoteFramesDecoded() > 5 && p.b.remoteFramesDecoded() > 5, 20000);
            }
            QTRY_VERIFY_WITH_TIMEOUT(
                vt::test::await(p.b.sampleStats()).bytesReceived > 1000, 20000);
            vt::test::await(p.a.close());
            vt::test::await(p.b.close());
            QTRY_COMPARE(p.a.livePipelines(), 0);
        }
    }

    // A GUI thread that stalls while pictures keep coming gets the newest one when it wakes,
    // not one event per picture decoded meanwhile.
    void stalledScreenGetsNewestPicture()
    {
        Pair p;
        QVideoSink remote;
        p.a.setRemoteVideoSink(&remote);
        QSignalSpy frames(&remote, &QVideoSink::videoFrameChanged);
        p.negotiate(true);
        QVERIFY(p.connect());
        QVERIFY(frames.count() > 0 || frames.wait(20000));
        // The thread is held (no events) until a dozen more pictures were decoded.
        const qint64 held = p.a.remoteFramesDecoded();
        QElapsedTimer limit;
        limit.start();
        while (p.a.remoteFramesDecoded() < held + 12 && limit.elapsed() < 20000) {
            QThread::yieldCurrentThread();
        }
        QVERIFY(p.a.remoteFramesDecoded() >= held + 12);
        const qsizetype before = frames.count();
        QCoreApplication::processEvents();
        // At most the hand-over that was on its way when the thread stalled, and the newest.
        QVERIFY2(
            frames.count() - before <= 2, qPrintable(QString::number(frames.count() - before)));
        vt::test::await(p.a.close());
        vt::test::await(p.b.close());
    }

    // A screen share replaces the camera's picture on the same sender: the peer's pictures
    // take the captured area's size, the computer's sound goes on the spare section, and
    // stopping brings the camera back with its switch as it was. A share of nothing picked,
    // or of a window that does not exist, fails and leaves the camera on the sender with its
    // switch as it was.
    void screenShareReplacesCamera()
    {
        test::XvfbDisplay xvfb;
        const QByteArray display = xvfb.start();
        if (display.isEmpty() && xvfb.failedToStart()) {
            QSKIP("Xvfb is not installed");
        }
        QVERIFY(!display.isEmpty());
        qputenv("DISPLAY", display);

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
            for (const bool cameraOn : { false, true }) {
                p.a.setCameraEnabled(cameraOn);
                try {
                    vt::test::await(p.a.startScreenShare(r.id, false));
                    QFAIL(qPrintable(u"shared "_qs + r.id));
                } catch (const CallMediaException& e) {
                    QCOMPARE(e.message(), u"开始共享屏幕失败"_qs);
                    QCOMPARE(e.cause(), r.cause);
                }
                QVERIFY(!p.a.isSharingScreen());
                // The camera keeps the switch the user left it at.
                QVERIFY2(p.a.hasLocalVideo() == cameraOn, qPrintable(r.id));
            }
        }
        // The camera still sends its picture.
        const qint64 before = p.b.remoteFramesDecoded();
        QTRY_VERIFY_WITH_TIMEOUT(p.b.remoteFramesDecoded() > before + 3, 10000);
        QCOMPARE(p.b.remoteFrameSize(), QSize(320, 240));

        // The microphone: its track shows with its first packet, which may trail the pictures.
        QTRY_COMPARE_WITH_TIMEOUT(p.b.remoteAudioTracks(), 1, 20000);
        p.a.setCameraEnabled(false);
        QCOMPARE(vt::test::await(p.a.startScreenShare(u"screen:0"_qs, true)),
            ScreenShareAudioRoute::separate);
        // The computer's sound reaches the peer as a sound of its own, beside the microphone.
        QTRY_COMPARE_WITH_TIMEOUT(p.b.remoteAudioTracks(), 2, 20000);
        QVERIFY(p.a.isSharingScreen());
        QVERIFY(!p.a.hasLocalVideo()); // a shared screen is no camera picture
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
        // The sound goes off with the share and comes back with the next one.
        QCOMPARE(vt::test::await(p.a.startScreenShare(u"screen:0"_qs, true)),
            ScreenShareAudioRoute::separate);
        QVERIFY(p.a.isSharingScreen());
        vt::test::await(p.a.stopScreenShare());
        QVERIFY(!p.a.hasLocalVideo());
        p.a.setCameraEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(p.b.remoteFrameSize(), QSize(320, 240), 20000);

        // The camera switch never touches a share: turned off during one, the shared picture
        // goes on, and the camera stays off once the share stops; turned on during one, the
        // camera sends once it stops.
        QCOMPARE(vt::test::await(p.a.startScreenShare(u"screen:0"_qs, false)),
            ScreenShareAudioRoute::off);
        QTRY_COMPARE_WITH_TIMEOUT(p.b.remoteFrameSize(), QSize(320, 200), 20000);
        p.a.setCameraEnabled(false);
        const qint64 shared = p.b.remoteFramesDecoded();
        QTRY_VERIFY_WITH_TIMEOUT(p.b.remoteFramesDecoded() > shared + 10, 10000);
        QCOMPARE(p.b.remoteFrameSize(), QSize(320, 200));
        vt::test::await(p.a.stopScreenShare());
        QVERIFY(!p.a.hasLocalVideo());
        QVERIFY(untilQuiet([&] { return p.b.remoteFramesDecoded(); }, 300, 10000));
        QCOMPARE(vt::test::await(p.a.startScreenShare(u"screen:0"_qs, false)),
            ScreenShareAudioRoute::off);
        p.a.setCameraEnabled(true);
        QVERIFY(!p.a.hasLocalVideo());
        QTRY_COMPARE_WITH_TIMEOUT(p.b.remoteFrameSize(), QSize(320, 200), 20000);
        vt::test::await(p.a.stopScreenShare());
        QVERIFY(p.a.hasLocalVideo());
        QTRY_COMPARE_WITH_TIMEOUT(p.b.remoteFrameSize(), QSize(320, 240), 20000);

        // Where the computer's sound cannot be had, the picture alone is shared.
        struct NoSound {
            QString source;
            QString line;
        };
        for (const NoSound& n : { NoSound { u""_qs, u"[通话] 屏幕流里没有音频轨"_qs },
                 NoSound { u"nosuchsoundsrc"_qs, u"[通话] 屏幕流里没有音频轨"_qs },
                 NoSound { u"audiotestsrc is-live=true nosuchproperty=1"_qs,
                     u"[通话] 电脑声音没接上（这次只共享画面）："_qs } }) {
            LogCapture log;
            av::RtcDevices devices = testDevices();
            devices.systemSound = n.source;
            Pair q(devices);
            q.a.setScreenArea([](int) { return std::optional(QRect(0, 0, 320, 200)); });
            q.negotiate(true);
            QCOMPARE(vt::test::await(q.a.startScreenShare(u"screen:0"_qs, true)),
                ScreenShareAudioRoute::unavailable);
            QVERIFY(q.a.isSharingScreen());
            QVERIFY2(log.count(n.line) == 1, qPrintable(n.source));
            vt::test::await(q.a.close());
            vt::test::await(q.b.close());
        }

        // Shared before the call connects: webrtcbin holds back what the senders send, so the
        // sound's chain fills up; taking the sound off again, and closing, still return.
        {
            Pair r;
            r.a.setScreenArea([](int) { return std::optional(QRect(0, 0, 320, 200)); });
            QVideoSink preview;
            r.a.setLocalVideoSink(&preview);
            r.negotiate(true);
            QCOMPARE(vt::test::await(r.a.startScreenShare(u"screen:0"_qs, true)),
                ScreenShareAudioRoute::separate);
            // Two seconds of pictures: the held chain's queue (one second) is full by then.
            QSignalSpy pictures(&preview, &QVideoSink::videoFrameChanged);
            QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 30, 20000);
            vt::test::await(r.a.stopScreenShare());
            QCOMPARE(vt::test::await(r.a.startScreenShare(u"screen:0"_qs, true)),
                ScreenShareAudioRoute::separate);
            pictures.clear();
            QTRY_VERIFY_WITH_TIMEOUT(pictures.count() >= 30, 20000);
            vt::test::await(r.a.close());
            vt::test::await(r.b.close());
        }

        // An offer without the spare section (an older peer): the sound would take the
        // microphone's place; before the call has connected the picture goes alone.
        {
            LogCapture log;
            Pair q;
            q.b.setScreenArea([](int) { return std::optional(QRect(0, 0, 320, 200)); });
            vt::test::await(q.a.open(true));
            vt::test::await(q.b.open(true));
            QString offer = vt::test::await(q.a.createOffer(true));
            const qsizetype third = offer.indexOf(
                u"\r\nm="_qs, offer.indexOf(u"\r\nm="_qs, offer.indexOf(u"\r\nm="_qs) + 1) + 1);
            QVERIFY(third > 0);
            offer.truncate(third + 2);
            QStringList lines = offer.split(u"\r\n"_qs);
            for (QString& line : lines) {
                if (line.startsWith(u"a=group:BUNDLE "_qs)) {
                    line = line.section(u' ', 0, -2); // the spare is the last section
                }
            }
            offer = lines.join(u"\r\n"_qs);
            QVERIFY(offer.count(u"m=audio"_qs) == 1);
            vt::test::await(q.b.acceptOffer(offer, true));
            QCOMPARE(log.count(u"对面 offer 里没有空音频轨"_qs), 1);
            QCOMPARE(vt::test::await(q.b.startScreenShare(u"screen:0"_qs, true)),
                ScreenShareAudioRoute::unavailable);
            QCOMPARE(
                log.count(u"电脑声音没接上（这次只共享画面）：the call has not connected yet"_qs),
                1);
            vt::test::await(q.b.stopScreenShare());
            QCOMPARE(log.count(u"换回麦克风失败"_qs), 0);
            vt::test::await(q.a.close());
            vt::test::await(q.b.close());
        }

        vt::test::await(p.a.close());
        vt::test::await(p.b.close());
        QTRY_COMPARE(p.a.livePipelines(), 0);
        xvfb.stop();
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
