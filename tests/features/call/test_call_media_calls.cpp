// One-to-one calls with real media: two clients composed as the app composes its main window,
// each with a WebRTC engine over GStreamer test sources, signalling through the demo backend.
// Runs inside scripts/with-call-netns, where the peers reach each other over a veth pair.
#include "call_fixture.h"
#include "test_main.h"

#include "composition/features.h"

#include "data/media/call_media_config.h"
#include "data/media/webrtc_call_media_engine.h"
#include "demo_calls.h"
#include "domain/call/turn_credential_service.h"
#include "log_capture.h"

#include <QProcess>
#include <QUuid>

using namespace vt;
using namespace vt::test;

namespace {

WebrtcCallMediaEngine& media(const CallClient& client)
{
    return *qobject_cast<WebrtcCallMediaEngine*>(client.media);
}

} // namespace

class TestCallMediaCalls : public QObject {
    Q_OBJECT

    std::unique_ptr<CallFixture> f;
    std::shared_ptr<CallClient> a; // alice
    std::shared_ptr<CallClient> b; // bob

private Q_SLOTS:
    void init()
    {
        // The engine as the app composes it, with test sources for devices; the backend's
        // scripted peer sends media too.
        qputenv("VANTORELL_DEMO_CALL_MEDIA", "1");
        qputenv("VANTORELL_AUDIO_SOURCE", "audiotestsrc");
        qputenv("VANTORELL_VIDEO_SOURCE", "videotestsrc");
        qputenv("VANTORELL_AUDIO_SINK", "fakesink");
        f = std::make_unique<CallFixture>();
        f->engineFactory = [](ServiceContainer& c) { return makeCallMediaEngine(c); };
        a = f->client(alice, u"alice"_qs);
        b = f->client(bob, u"bob"_qs);
    }
    void cleanup()
    {
        a.reset();
        b.reset();
        f.reset();
    }

    // Alice calls bob with video, bob answers: the offer has the microphone, the spare audio
    // section and the camera, all send-and-receive; pictures and sound arrive on both sides;
    // a hang-up ends both and leaves no pipeline running.
    void videoCallThroughBackend()
    {
        LogCapture log;
        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 1, true));
        QTRY_COMPARE(b->phase(), CallPhase::incoming);
        vt::test::await(b->calls().accept());
        QTRY_COMPARE_WITH_TIMEOUT(a->phase(), CallPhase::connected, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(b->phase(), CallPhase::connected, 20000);

        const QList<QJsonObject> offers = f->posted(*a, u"offer"_qs);
        QCOMPARE(offers.size(), 1);
        const QString described = describeSdpDirections(offers.first().value(u"sdp").toString());
        QVERIFY2(described.startsWith(u"3 条："_qs), qPrintable(described));
        QCOMPARE(described.count(u"audio/sendrecv"_qs), 2);
        QCOMPARE(described.count(u"video/sendrecv"_qs), 1);

        QTRY_VERIFY_WITH_TIMEOUT(
            media(*a).remoteFramesDecoded() > 5 && media(*b).remoteFramesDecoded() > 5, 20000);
        const CallMediaSample first = vt::test::await(a->media->sampleStats());
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(a->media->sampleStats()).bytesReceived > first.bytesReceived, 10000);
        const CallMediaSample sample = vt::test::await(b->media->sampleStats());
        QVERIFY2(sample.videoFramesDecoded > 0 && sample.bytesReceived > 0,
            qPrintable(sample.toString()));
        // Both pictures negotiated: each side shows the other's, both cameras are sent.
        for (const CallClient* c : { a.get(), b.get() }) {
            QVERIFY(c->calls().viewState().peerVideo);
            QVERIFY(!c->calls().viewState().cameraBlocked);
            QVERIFY(c->calls().viewState().cameraEnabled);
        }

        // The controller's statistics every third second reach the diagnostics.
        a->seconds(3);
        QTRY_VERIFY(a->calls().diagnostics().sampleCount > 0);
        QVERIFY(a->calls().diagnostics().connected);

        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QCOMPARE(a->phase(), CallPhase::ended);
        QTRY_COMPARE(media(*a).livePipelines(), 0);
        QVERIFY(!a->media->hasLocalStream());
        QVERIFY(!b->media->hasLocalStream());

        // Types, ids and sizes in the log: never a description.
        const QString all = log.lines().join(u'\n');
        QVERIFY(all.contains(u"[通话] 本机 answer："_qs));
        QVERIFY(!all.contains(u"a=fingerprint"_qs));
        QVERIFY(!all.contains(u"a=ice-ufrag"_qs));
    }

    // A call hung up while it connects: both sides set their descriptions, but relay only
    // with no TURN server offers no path, so neither is ever reached. The hang-up ends the call
    // on both sides, and neither leaves a pipeline running.
    void hangUpWhileConnecting()
    {
        LogCapture log;
        qunsetenv("VANTORELL_DEMO_TURN_URLS");
        media(*a).setRelayOnly(true);
        media(*b).setRelayOnly(true);
        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 1, true));
        QTRY_COMPARE(b->phase(), CallPhase::incoming);
        vt::test::await(b->calls().accept());
        // Alice has set bob's answer: both sides have put their tracks on the connection.
        QTRY_VERIFY(log.lines().join(u'\n').contains(u"[通话] 对方 answer："_qs));
        QCOMPARE(a->phase(), CallPhase::connecting);

        vt::test::await(a->calls().hangup());
        QCOMPARE(a->phase(), CallPhase::ended);
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QTRY_COMPARE(media(*a).livePipelines(), 0);
        QTRY_COMPARE(media(*b).livePipelines(), 0);
    }

    // The same call left alone: 30 s after the answer it ends with its reason on screen and
    // in the diagnostics, the peer is told, and nothing of it stays running.
    void stuckCallEnds()
    {
        LogCapture log;
        qunsetenv("VANTORELL_DEMO_TURN_URLS");
        media(*a).setRelayOnly(true);
        media(*b).setRelayOnly(true);
        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 1, true));
        QTRY_COMPARE(b->phase(), CallPhase::incoming);
        vt::test::await(b->calls().accept());
        QTRY_VERIFY(log.lines().join(u'\n').contains(u"[通话] 对方 answer："_qs));
        a->clock->advance(OneToOneCallController::kSecureDeadlineMs);
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QTRY_VERIFY(a->toasts.contains(a->tr("call.notSecured")));
        QVERIFY(a->calls().diagnostics().hint.startsWith(u"连接没能安全建立"_qs));
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QTRY_COMPARE(media(*a).livePipelines(), 0);
        QTRY_COMPARE(media(*b).livePipelines(), 0);
    }

    // The demo backend's scripted peer (carol has no client) sends and receives real media
    // with test sources: called and answering through the command pipe, and calling.
    void scriptedPeerSendsMedia()
    {
        DemoCalls& script = *DemoCalls::of(f->demo);
        vt::test::await(a->calls().start({}, carol, u"Carol"_qs, true, 1, true));
        QVERIFY(script.answer(u"carol"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(a->phase(), CallPhase::connected, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(media(*a).remoteFramesDecoded() > 5, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(vt::test::await(a->media->sampleStats()).bytesReceived > 0, 10000);
        QVERIFY(script.hangup(u"carol"_qs));
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QTRY_COMPARE(media(*a).livePipelines(), 0);

        QVERIFY(script.call(u"carol"_qs, u"alice"_qs, 1));
        QTRY_COMPARE(a->phase(), CallPhase::incoming);
        vt::test::await(a->calls().accept());
        QTRY_COMPARE_WITH_TIMEOUT(a->phase(), CallPhase::connected, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(media(*a).remoteFramesDecoded() > 5, 20000);
        QCOMPARE(media(*a).remoteFrameSize(), QSize(640, 480));
        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        // The script's connection goes with the call: nothing of either side is left.
        QTRY_COMPARE(media(*a).livePipelines(), 0);
    }

    // Relay only, through coturn with TURN REST credentials from the demo backend: the call
    // connects, the pair is a relay pair and the verdict says so. coturn listens on the
    // namespace's veth address: libnice reaches no TURN server on the loopback.
    void relayOnlyThroughCoturn()
    {
        if (QStandardPaths::findExecutable(u"turnserver"_qs).isEmpty()) {
            QSKIP("coturn is not installed");
        }
        const QByteArray secret = QUuid::createUuid().toByteArray(QUuid::Id128);
        QTemporaryDir dir;
        QProcess turn;
        turn.setProcessChannelMode(QProcess::MergedChannels);
        turn.start(u"turnserver"_qs,
            { u"-n"_qs, u"-v"_qs, u"--listening-ip=10.77.0.2"_qs, u"--listening-port=3478"_qs,
                u"--relay-ip=10.77.0.1"_qs, u"--use-auth-secret"_qs,
                u"--static-auth-secret="_qs + QString::fromLatin1(secret),
                u"--realm=vantorell.test"_qs, u"--no-tls"_qs, u"--no-dtls"_qs, u"--no-cli"_qs,
                u"--allow-loopback-peers"_qs, u"--simple-log"_qs, u"--log-file=stdout"_qs,
                u"--pidfile="_qs + dir.filePath(u"turn.pid"_qs),
                u"--userdb="_qs + dir.filePath(u"turn.db"_qs) });
        QVERIFY(turn.waitForStarted(5000));
        QByteArray output;
        QVERIFY(QTest::qWaitFor(
            [&] {
                output += turn.readAll();
                return output.contains("10.77.0.2:3478");
            },
            10000));
        qputenv("VANTORELL_DEMO_TURN_URLS", "turn:10.77.0.2:3478?transport=udp");
        qputenv("VANTORELL_DEMO_TURN_SECRET", secret);
        media(*a).setRelayOnly(true);
        media(*b).setRelayOnly(true);

        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 1, true));
        QTRY_COMPARE(b->phase(), CallPhase::incoming);
        vt::test::await(b->calls().accept());
        QTRY_COMPARE_WITH_TIMEOUT(a->phase(), CallPhase::connected, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(media(*b).remoteFramesDecoded() > 5, 20000);
        const CallMediaSample sample = vt::test::await(a->media->sampleStats());
        QVERIFY2(sample.relayed(), qPrintable(sample.toString()));
        QVERIFY(a->media->iceServersDescription().contains(
            u"turn:10.77.0.2:3478?transport=udp（带账号）"_qs));
        a->seconds(3);
        QTRY_COMPARE(a->calls().diagnostics().hint,
            u"已连通，但走的是 TURN 中转（直连没打成功，中转费服务器带宽）"_qs);
        // One credential request per client for the call.
        QCOMPARE(f->demo.loopback().requestsTo(u"/enterprise/im/turnCredentials"_qs).size(), 2);

        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QTRY_COMPARE(media(*a).livePipelines(), 0);
        qunsetenv("VANTORELL_DEMO_TURN_URLS");
        qunsetenv("VANTORELL_DEMO_TURN_SECRET");
        turn.terminate();
        turn.waitForFinished(5000);
    }
};

VT_TEST_MAIN(TestCallMediaCalls)
#include "test_call_media_calls.moc"
