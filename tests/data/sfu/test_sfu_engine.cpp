// Alice's engine as the app composes it joins a group call's media: the composition's SfuApi,
// local media (the test tone as microphone) and SFU connection factory, against Janus behind
// the demo backend; bob listens with a connection of his own.
#include "await.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "data/api/sfu_api.h"
#include "data/sfu/sfu_connection_factory.h"
#include "data/sfu/sfu_local_media.h"
#include "demo_sfu.h"
#include "demo_sfu_janus.h"
#include "prefs.h"
#include "signed_in_fixture.h"
#include "test_main.h"
#include "test_text.h"

#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

// Bob's end needs no STUN or TURN: both ends see host candidates on the veth pair.
QCoro::Task<QJsonArray> bobIceServers()
{
    co_return QJsonArray {};
}

} // namespace

class TestSfuEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The engine's microphone is the test tone.
        qputenv("VANTORELL_AUDIO_SOURCE", "audiotestsrc");
        if (!JanusProcess::installed()) {
            QSKIP("janus is not installed");
        }
    }

    void engineMicrophoneIsHeard()
    {
        JanusProcess janus;
        QString error;
        QVERIFY2(janus.start(&error), qPrintable(error));
        ComposedFixture f;
        DemoSfu::of(f.demo)->setJanusUrl(janus.url());
        f.start();

        // Alice: everything from her engine.
        SfuApi& api = f.container->get<SfuApi>();
        SfuLocalMedia& media = f.container->get<SfuLocalMedia>();
        const SfuConnectionFactory factory
            = f.container->get<WebrtcSfuConnectionFactory>().function();
        vt::test::await(media.startMicrophone());
        const QString pub = vt::test::await(api.createSession(s("1"), s("publish")));
        QVERIFY(!pub.isEmpty());
        std::unique_ptr<SfuPeerConnection> publisher = factory();
        const SfuPreparedSdp prepared
            = vt::test::await(publisher->preparePublish(media.publishableTracks()));
        QCOMPARE(prepared.trackMids.size(), 1);
        QList<SfuApi::PublishTrack> tracks { { s("mic"), prepared.trackMids[0].second } };
        const SfuExchangeResult reply = vt::test::await(api.publish(pub, prepared.sdp, tracks));
        QVERIFY(reply.answerSdp);
        vt::test::await(publisher->applyAnswer(*reply.answerSdp));
        QVERIFY(vt::test::await(publisher->waitConnected(10000)));

        // Bob, outside the engine, hears her.
        QTemporaryDir dir;
        auto prefs = openPrefs(dir.filePath(s("bob.ini")));
        vt::test::await(prefs->saveAuthToken(f.demo.store().issueToken(s("10002"))));
        SystemClock clock;
        NetworkAccess network;
        ApiClient bobClient(
            AppConfig(f.demo.loopback().host(), {}), *prefs, clock, network.manager(), nullptr);
        SfuApi bob(bobClient);
        WebrtcSfuPeerConnection receiver(&bobIceServers, {}, clock);
        const QString sub = vt::test::await(bob.createSession(s("1"), s("receive")));
        QList<SfuApi::SubscribeTrack> wanted { { pub, s("mic") } };
        const SfuExchangeResult offered = vt::test::await(bob.subscribe(sub, wanted));
        QVERIFY(offered.offerSdp);
        const QString mid = offered.tracks.value(0).mid.value_or(QString());
        const QString answer = vt::test::await(receiver.answerSfuOffer(*offered.offerSdp));
        vt::test::await(bob.renegotiate(sub, answer));
        QVERIFY(vt::test::await(receiver.waitConnected(10'000)));
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(receiver.audioLevels()).value(mid, 0) >= 0.02, 10'000);
        // Muting through the engine's local media reaches the connection.
        vt::test::await(media.setMicrophoneEnabled(false));
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(receiver.audioLevels()).value(mid, 1) < 0.005, 10'000);

        vt::test::await(receiver.close());
        vt::test::await(publisher->close());
        vt::test::await(media.dispose());
    }
};

VT_TEST_MAIN(TestSfuEngine)
#include "test_sfu_engine.moc"
