// The group call's media against a real SFU: Janus (VideoRoom) behind the demo backend's
// control plane, two clients' webrtcbin connections with test sources, ICE over the veth
// pair of the test's network namespace.
#include "await.h"
#include "core/audio/sfu_rtc_backend.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "core/notify/notice_bus.h"
#include "core/util/clock.h"
#include "data/api/sfu_api.h"
#include "data/sfu/sfu_live_track.h"
#include "data/sfu/sfu_local_media.h"
#include "data/sfu/webrtc_sfu_peer_connection.h"
#include "demo_backend.h"
#include "demo_sfu.h"
#include "demo_sfu_janus.h"
#include "manual_clock.h"
#include "prefs.h"
#include "test_main.h"
#include "test_text.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

#include <memory>

using namespace vt;
using vt::test::DemoBackend;
using vt::test::DemoSfu;
using vt::test::JanusProcess;

namespace {

constexpr qint64 kConnectMs = 10'000;
const QString kRoom = QStringLiteral("1");

using vt::test::s;

// One signed-in user: its REST client and control API.
struct User {
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<NetworkAccess> network;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SfuApi> sfu;

    User(const QString& dir, const QString& host, const QString& token, Clock& clock)
    {
        prefs
            = vt::test::openPrefs(dir + QStringLiteral("/prefs-") + token + QStringLiteral(".ini"));
        vt::test::await(prefs->saveAuthToken(token));
        network = std::make_unique<NetworkAccess>();
        api = std::make_unique<ApiClient>(
            AppConfig(host, {}), *prefs, clock, network->manager(), nullptr);
        sfu = std::make_unique<SfuApi>(*api);
    }
};

// No STUN or TURN: both ends see each other's host candidates on the veth pair.
QCoro::Task<QJsonArray> noIceServers()
{
    co_return QJsonArray {};
}

QString midOf(const SfuPreparedSdp& prepared, const QString& name)
{
    for (const auto& [n, mid] : prepared.trackMids) {
        if (n == name) {
            return mid;
        }
    }
    return {};
}

// The pictures of one mid that the connection decoded, and of those the ones it converted
// for a sink, from its own statistics.
struct Pictures {
    qint64 decoded = -1;
    qint64 converted = -1;
};

Pictures picturesOf(av::SfuRtcConnection& connection, const QString& mid)
{
    std::optional<Pictures> out;
    connection.stats([&out, mid](const QList<av::RtcStatsReport>& reports) {
        Pictures p;
        for (const av::RtcStatsReport& r : reports) {
            if (r.values.value(QStringLiteral("mid")).toString() == mid) {
                p.decoded = r.values.value(QStringLiteral("framesDecoded")).toLongLong();
                p.converted = r.values.value(QStringLiteral("framesConverted")).toLongLong();
            }
        }
        out = p;
    });
    static_cast<void>(QTest::qWaitFor([&out] { return out.has_value(); }, 5000));
    return out.value_or(Pictures {});
}

} // namespace

class TestSfuMedia : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    JanusProcess m_janus;
    SystemClock m_clock;
    std::unique_ptr<DemoBackend> m_demo;
    std::unique_ptr<User> m_alice;
    std::unique_ptr<User> m_bob;
    // Alice's local media: a tone on the microphone and a moving test picture as "screen".
    std::unique_ptr<WebrtcSfuLocalMedia> m_media;

    std::unique_ptr<WebrtcSfuPeerConnection> connection(SfuTrackLookup lookup = {})
    {
        return std::make_unique<WebrtcSfuPeerConnection>(&noIceServers, std::move(lookup), m_clock);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!JanusProcess::installed()) {
            QSKIP("janus is not installed");
        }
        QString error;
        QVERIFY2(m_janus.start(&error), qPrintable(error));
        m_demo = std::make_unique<DemoBackend>();
        QVERIFY(m_demo->loadDefaultSeed());
        QVERIFY(m_demo->start());
        DemoSfu::of(*m_demo)->setJanusUrl(m_janus.url());
        qputenv("VANTORELL_CA_FILE", m_demo->loopback().caFile().toUtf8());
        const QString host = m_demo->loopback().host();
        m_alice = std::make_unique<User>(
            m_dir.path(), host, m_demo->store().issueToken(s("10001")), m_clock);
        m_bob = std::make_unique<User>(
            m_dir.path(), host, m_demo->store().issueToken(s("10002")), m_clock);

        SfuCapture capture;
        capture.microphone = []() -> QCoro::Task<SfuStream> {
            SfuStream stream;
            stream.audio << std::make_shared<SfuLiveTrack>(s("mic-1"), s("audio"),
                s("audiotestsrc is-live=true wave=sine freq=440 volume=0.5"));
            co_return stream;
        };
        capture.screen = [](QString, bool withAudio) -> QCoro::Task<SfuStream> {
            SfuStream stream;
            stream.video << std::make_shared<SfuLiveTrack>(
                s("screen-1"), s("video"), s("videotestsrc is-live=true pattern=ball"));
            if (withAudio) {
                stream.audio << std::make_shared<SfuLiveTrack>(s("screen-audio-1"), s("audio"),
                    s("audiotestsrc is-live=true wave=square freq=220 volume=0.3"));
            }
            co_return stream;
        };
        m_media = std::make_unique<WebrtcSfuLocalMedia>(capture);
    }

    void cleanupTestCase()
    {
        m_media.reset();
        m_alice.reset();
        m_bob.reset();
        m_demo.reset();
        m_janus.stop();
    }

    // A name offered twice goes on one transceiver; a screen that is not shared is left out.
    void publishOnlyWhatExists()
    {
        SfuCapture capture;
        capture.microphone = []() -> QCoro::Task<SfuStream> {
            SfuStream stream;
            stream.audio << std::make_shared<SfuLiveTrack>(
                s("mic-2"), s("audio"), s("audiotestsrc is-live=true"));
            co_return stream;
        };
        WebrtcSfuLocalMedia media(capture);
        vt::test::await(media.startMicrophone());
        auto pc = connection([&media](const QString& name) { return media.trackOf(name); });
        const QList<SfuLocalTrack> offered { { s("mic"), s("audio") }, { s("mic"), s("audio") },
            { s("screen"), s("video") } };
        const SfuPreparedSdp prepared = vt::test::await(pc->preparePublish(offered));
        QCOMPARE(prepared.trackMids.size(), 1);
        QCOMPARE(prepared.trackMids[0].first, s("mic"));
        QVERIFY(!prepared.trackMids[0].second.isEmpty());
        QCOMPARE(prepared.sdp.count(s("m=")), 1);
        QVERIFY(prepared.toString().startsWith(s("SfuPreparedSdp(1 tracks, ")));
        // Nobody answers: the wait ends false when its time is up.
        QVERIFY(!vt::test::await(pc->waitConnected(300)));
        vt::test::await(pc->close());
        vt::test::await(media.dispose());
    }

    // Closed while a stats read is on its way (a level poll as the user leaves): the answer
    // the connection would have given a turn later goes with it, and the read ends empty; an
    // offer on its way ends as closed.
    void closedWhileStatsAreRead()
    {
        auto pc = connection();
        vt::test::await(pc->preparePublish({}));
        bool read = false;
        [](WebrtcSfuPeerConnection& c, bool& done) -> QCoro::Task<> {
            co_await c.audioLevels();
            done = true;
        }(*pc, read);
        vt::test::await(pc->close());
        QTRY_VERIFY(read);

        // The same for an offer the connection still owes.
        auto other = connection();
        std::optional<QString> failure;
        [](WebrtcSfuPeerConnection& c, std::optional<QString>& out) -> QCoro::Task<> {
            try {
                co_await c.preparePublish({});
                out = QString();
            } catch (const std::exception& e) {
                out = QString::fromUtf8(e.what());
            }
        }(*other, failure);
        vt::test::await(other->close());
        QTRY_VERIFY(failure.has_value());
        QVERIFY(!failure->isEmpty());
    }

    // Destroyed without close() while requests are on their way (a room torn down with its
    // engine): each waiter still gets its answer, the closed error or an empty read, and
    // none is left suspended.
    void destroyedWhileRequestsAreOwed()
    {
        const QString closed = s("这条会话已经关掉了");
        auto publisher = connection();
        const QString sfuOffer = vt::test::await(publisher->preparePublish({})).sdp;
        QVERIFY(!sfuOffer.isEmpty());

        auto offering = connection();
        std::optional<QString> offer;
        [](WebrtcSfuPeerConnection& c, std::optional<QString>& out) -> QCoro::Task<> {
            try {
                co_await c.preparePublish({});
                out = QString();
            } catch (const std::exception& e) {
                out = QString::fromUtf8(e.what());
            }
        }(*offering, offer);
        QVERIFY(!offer);

        auto answering = connection();
        std::optional<QString> answer;
        [](WebrtcSfuPeerConnection& c, QString sdp, std::optional<QString>& out) -> QCoro::Task<> {
            try {
                co_await c.answerSfuOffer(sdp);
                out = QString();
            } catch (const std::exception& e) {
                out = QString::fromUtf8(e.what());
            }
        }(*answering, sfuOffer, answer);
        QVERIFY(!answer);

        // The stats read of a connection that stands.
        std::optional<QHash<QString, double>> levels;
        [](WebrtcSfuPeerConnection& c,
            std::optional<QHash<QString, double>>& out) -> QCoro::Task<> {
            out = co_await c.audioLevels();
        }(*publisher, levels);
        QVERIFY(!levels);

        offering.reset();
        answering.reset();
        publisher.reset();
        QTRY_VERIFY(offer && answer && levels);
        QCOMPARE(*offer, closed);
        QCOMPARE(*answer, closed);
        QVERIFY(levels->isEmpty());
        QTRY_COMPARE(av::sfuRtcBackend().livePipelines(), 0);
    }

    // The screen rebuilt while the publish offer still waits for the SFU's answer (a share
    // restarted as the user joins): the swap returns, and the capture it let go is freed then,
    // not when the call ends.
    void screenRebuiltBeforeTheAnswer()
    {
        SfuCapture capture;
        // Each capture a track of its own, as a real one is.
        auto made = std::make_shared<int>(0);
        capture.screen = [made](QString, bool) -> QCoro::Task<SfuStream> {
            SfuStream stream;
            stream.video << std::make_shared<SfuLiveTrack>(
                s("screen-take-%1").arg(++*made), s("video"), s("videotestsrc is-live=true"));
            co_return stream;
        };
        WebrtcSfuLocalMedia media(capture);
        vt::test::await(media.startScreen(s("screen:0"), false));
        auto pc = connection([&media](const QString& name) { return media.trackOf(name); });
        const SfuPreparedSdp prepared
            = vt::test::await(pc->preparePublish(media.publishableTracks()));
        QVERIFY(!midOf(prepared, s("screen")).isEmpty());
        av::SfuRtcBackend& backend = av::sfuRtcBackend();
        const int sources = backend.liveSources();

        vt::test::await(media.stopScreen());
        vt::test::await(media.startScreen(s("screen:0"), false));
        QVERIFY(vt::test::await(pc->replaceTrackByName(s("screen"))));
        QTRY_COMPARE(backend.liveSources(), sources);

        vt::test::await(pc->close());
        vt::test::await(media.dispose());
        QTRY_COMPARE(backend.liveSources(), 0);
        QTRY_COMPARE(backend.livePipelines(), 0);
    }

    // A received stream is decoded all along, but its pictures are converted only while a
    // view takes them: a view attached after the stream started gets pictures, and one taken
    // away costs no conversion any more (a member the page does not show).
    void picturesConvertedOnlyWhileShown()
    {
        WebrtcSfuLocalMedia& media = *m_media;
        vt::test::await(media.startScreen(s("screen:0"), false));
        auto publisher = connection([&media](const QString& name) { return media.trackOf(name); });
        const QString pub = vt::test::await(m_alice->sfu->createSession(kRoom, s("publish")));
        const SfuPreparedSdp prepared
            = vt::test::await(publisher->preparePublish({ { s("screen"), s("video") } }));
        const SfuExchangeResult published = vt::test::await(m_alice->sfu->publish(
            pub, prepared.sdp, { { s("screen"), midOf(prepared, s("screen")) } }));
        QVERIFY(published.answerSdp);
        vt::test::await(publisher->applyAnswer(*published.answerSdp));
        QVERIFY(vt::test::await(publisher->waitConnected(kConnectMs)));

        // Bob's connection as the app makes it, its webrtcbin side kept at hand for the counts.
        av::SfuRtcConnection* rtc = nullptr;
        auto receiver = std::make_unique<WebrtcSfuPeerConnection>(&noIceServers, SfuTrackLookup {},
            m_clock, WebrtcSfuPeerConnection::kGatherCapMs,
            [&rtc](const av::RtcConfig& config, QString& error) {
                auto made = av::sfuRtcBackend().createSfuConnection(config, error);
                rtc = made.get();
                return made;
            });
        const QString sub = vt::test::await(m_bob->sfu->createSession(kRoom, s("receive")));
        const SfuExchangeResult subscribed
            = vt::test::await(m_bob->sfu->subscribe(sub, { { pub, s("screen") } }));
        QVERIFY(subscribed.offerSdp);
        QCOMPARE(subscribed.tracks.size(), 1);
        const QString mid = subscribed.tracks[0].mid.value_or(QString());
        vt::test::await(m_bob->sfu->renegotiate(
            sub, vt::test::await(receiver->answerSfuOffer(*subscribed.offerSdp))));
        QVERIFY(vt::test::await(receiver->waitConnected(kConnectMs)));
        QVERIFY(rtc);

        // Nobody looks: decoded, not converted.
        Pictures p;
        QTRY_VERIFY_WITH_TIMEOUT((p = picturesOf(*rtc, mid)).decoded >= 20, 10'000);
        QCOMPARE(p.converted, 0);

        // A view comes: its pictures flow, each one converted.
        QVideoSink sink;
        int shown = 0;
        connect(&sink, &QVideoSink::videoFrameChanged, this,
            [&shown](const QVideoFrame& frame) { shown += frame.isValid() ? 1 : 0; });
        receiver->setVideoSink(mid, &sink);
        QTRY_VERIFY_WITH_TIMEOUT(shown >= 5, 10'000);
        QVERIFY(picturesOf(*rtc, mid).converted >= 5);

        // The view goes: decoding goes on, converting stops at once.
        receiver->setVideoSink(mid, nullptr);
        const Pictures detached = picturesOf(*rtc, mid);
        QTRY_VERIFY_WITH_TIMEOUT(
            (p = picturesOf(*rtc, mid)).decoded >= detached.decoded + 20, 10'000);
        QCOMPARE(p.converted, detached.converted);

        // And back: pictures again, without waiting for the sender's next key frame.
        const int before = shown;
        receiver->setVideoSink(mid, &sink);
        QTRY_VERIFY_WITH_TIMEOUT(shown > before, 10'000);

        receiver->setVideoSink(mid, nullptr);
        vt::test::await(m_bob->sfu->leave(kRoom, { sub }, true));
        vt::test::await(m_alice->sfu->leave(kRoom, { pub }, true));
        vt::test::await(receiver->close());
        vt::test::await(publisher->close());
        vt::test::await(media.stopScreen());
    }

    // Only a first answer opens the transport and waits for its gathering; a later one goes
    // over the transport that stands, where nothing is gathered, and leaves at once: with
    // the connection's clock standing still (its gathering cap never runs out), bob's answer
    // for a second subscription still comes, and the picture it brings arrives.
    void answerOverTheStandingTransportWaitsForNoGathering()
    {
        WebrtcSfuLocalMedia& media = *m_media;
        vt::test::await(media.startMicrophone());
        vt::test::await(media.startScreen(s("screen:0"), false));
        auto publisher = connection([&media](const QString& name) { return media.trackOf(name); });
        const QString pub = vt::test::await(m_alice->sfu->createSession(kRoom, s("publish")));
        const SfuPreparedSdp prepared
            = vt::test::await(publisher->preparePublish(media.publishableTracks()));
        QList<SfuApi::PublishTrack> tracks;
        for (const auto& [name, mid] : prepared.trackMids) {
            tracks.append({ name, mid });
        }
        const SfuExchangeResult published
            = vt::test::await(m_alice->sfu->publish(pub, prepared.sdp, tracks));
        QVERIFY(published.answerSdp);
        vt::test::await(publisher->applyAnswer(*published.answerSdp));
        QVERIFY(vt::test::await(publisher->waitConnected(kConnectMs)));

        vt::test::ManualClock still;
        WebrtcSfuPeerConnection receiver(&noIceServers, SfuTrackLookup {}, still);
        const QString sub = vt::test::await(m_bob->sfu->createSession(kRoom, s("receive")));
        const auto answered
            = [&receiver](const QString& offer, std::optional<QString>& out) -> QCoro::Task<> {
            out = co_await receiver.answerSfuOffer(offer);
        };

        // The first answer: released by its gathering, not by the clock.
        const SfuExchangeResult first
            = vt::test::await(m_bob->sfu->subscribe(sub, { { pub, s("mic") } }));
        QVERIFY(first.offerSdp);
        std::optional<QString> answer;
        answered(*first.offerSdp, answer);
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20'000);
        QVERIFY(answer->contains(s("a=candidate")));
        vt::test::await(m_bob->sfu->renegotiate(sub, *answer));
        bool connected = false;
        [](WebrtcSfuPeerConnection& c, bool& out) -> QCoro::Task<> {
            out = co_await c.waitConnected(kConnectMs);
        }(receiver, connected);
        QTRY_VERIFY_WITH_TIMEOUT(connected, 20'000);

        // The second one over the same transport.
        const SfuExchangeResult second
            = vt::test::await(m_bob->sfu->subscribe(sub, { { pub, s("screen") } }));
        QVERIFY(second.offerSdp);
        QCOMPARE(second.tracks.size(), 1);
        const QString screenIn = second.tracks[0].mid.value_or(QString());
        answer.reset();
        answered(*second.offerSdp, answer);
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20'000);
        vt::test::await(m_bob->sfu->renegotiate(sub, *answer));
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(receiver.inboundVideoCounters()).value(screenIn, 0) > 0, 20'000);

        vt::test::await(m_bob->sfu->leave(kRoom, { sub }, true));
        vt::test::await(m_alice->sfu->leave(kRoom, { pub }, true));
        vt::test::await(receiver.close());
        vt::test::await(publisher->close());
        vt::test::await(media.stopScreen());
    }

    // Alice publishes her microphone and a test picture; bob's receive connection answers the
    // SFU's offer and hears and sees her.
    void publishAndReceive()
    {
        WebrtcSfuLocalMedia& media = *m_media;
        vt::test::await(media.startMicrophone());
        vt::test::await(media.startScreen(s("screen:0"), false));
        QCOMPARE(media.publishableTracks().size(), 2);
        auto publisher = connection([&media](const QString& name) { return media.trackOf(name); });

        // Publish: send-only transceivers, the SFU's answer, ICE connected.
        const QString pub = vt::test::await(m_alice->sfu->createSession(kRoom, s("publish")));
        const SfuPreparedSdp prepared
            = vt::test::await(publisher->preparePublish(media.publishableTracks()));
        const QString micMid = midOf(prepared, s("mic"));
        const QString screenMid = midOf(prepared, s("screen"));
        QVERIFY(!micMid.isEmpty());
        QVERIFY(!screenMid.isEmpty());
        QVERIFY(prepared.sdp.contains(s("a=sendonly")));
        QVERIFY(!prepared.sdp.contains(s("a=sendrecv")));
        QVERIFY2(prepared.sdp.contains(s("a=candidate")), "the offer left before gathering");
        QList<SfuApi::PublishTrack> tracks;
        for (const auto& [name, mid] : prepared.trackMids) {
            tracks.append({ name, mid });
        }
        const SfuExchangeResult published
            = vt::test::await(m_alice->sfu->publish(pub, prepared.sdp, tracks));
        QVERIFY(published.answerSdp);
        QVERIFY(published.failedTracks().isEmpty());
        vt::test::await(publisher->applyAnswer(*published.answerSdp));
        QVERIFY(vt::test::await(publisher->waitConnected(kConnectMs)));

        // Receive: the SFU offers, bob's connection answers after gathering.
        auto receiver = connection();
        QList<SfuIncomingTrack> incoming;
        connect(receiver.get(), &SfuPeerConnection::incomingTrack, this,
            [&incoming](const SfuIncomingTrack& t) { incoming << t; });
        const QString sub = vt::test::await(m_bob->sfu->createSession(kRoom, s("receive")));
        QList<SfuApi::SubscribeTrack> wanted { { pub, s("mic") }, { pub, s("screen") } };
        const SfuExchangeResult subscribed = vt::test::await(m_bob->sfu->subscribe(sub, wanted));
        QVERIFY(subscribed.offerSdp);
        QVERIFY(subscribed.failedTracks().isEmpty());
        QCOMPARE(subscribed.tracks.size(), 2);
        const QString micIn = subscribed.tracks[0].mid.value_or(QString());
        const QString screenIn = subscribed.tracks[1].mid.value_or(QString());
        const QString answer = vt::test::await(receiver->answerSfuOffer(*subscribed.offerSdp));
        QVERIFY2(answer.contains(s("a=candidate")), "the answer left before gathering");
        vt::test::await(m_bob->sfu->renegotiate(sub, answer));
        QVERIFY(vt::test::await(receiver->waitConnected(kConnectMs)));

        // The incoming tracks carry the mids the subscription named; their publisher is alice.
        QTRY_COMPARE_WITH_TIMEOUT(incoming.size(), 2, 10'000);
        QHash<QString, QString> kindByMid;
        for (const SfuIncomingTrack& t : incoming) {
            kindByMid.insert(t.mid, t.kind);
            QVERIFY(!t.streamId.isEmpty());
        }
        QCOMPARE(kindByMid.value(micIn), s("audio"));
        QCOMPARE(kindByMid.value(screenIn), s("video"));
        const SfuRoomState room = vt::test::await(m_bob->sfu->roomState(kRoom));
        QCOMPARE(room.publishers().size(), 1);
        QCOMPARE(room.publishers()[0].userId, s("10001"));
        QCOMPARE(room.publishers()[0].sessionId, pub);

        // The tone is heard, the picture moves.
        double level = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (level = vt::test::await(receiver->audioLevels()).value(micIn, 0)) >= 0.02, 10'000);
        qint64 frames = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (frames = vt::test::await(receiver->inboundVideoCounters()).value(screenIn, 0)) > 0,
            10'000);
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(receiver->inboundVideoCounters()).value(screenIn, 0) > frames, 10'000);

        // Muting alice's microphone silences her on bob's side.
        vt::test::await(media.setMicrophoneEnabled(false));
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(receiver->audioLevels()).value(micIn, 1) < 0.005, 10'000);
        vt::test::await(media.setMicrophoneEnabled(true));
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(receiver->audioLevels()).value(micIn, 0) >= 0.02, 10'000);

        // A rebuilt capture goes on the same mid without renegotiation.
        vt::test::await(media.stopScreen());
        vt::test::await(media.startScreen(s("screen:0"), false));
        QVERIFY(vt::test::await(publisher->replaceTrackByName(s("screen"))));
        QVERIFY(publisher->publishedMids().contains(qMakePair(s("screen"), screenMid)));
        // Already on its sender: nothing to do.
        QVERIFY(vt::test::await(publisher->replaceTrackByName(s("screen"))));
        const qint64 before = vt::test::await(receiver->inboundVideoCounters()).value(screenIn, 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(receiver->inboundVideoCounters()).value(screenIn, 0) > before, 10'000);

        // Bob stops receiving the screen: his own offer is answered and the tone goes on.
        const auto unsubscribing = vt::test::await(receiver->prepareClose({ screenIn }));
        QVERIFY(unsubscribing);
        const SfuExchangeResult unsubscribed = vt::test::await(
            m_bob->sfu->closeTracks(sub, { screenIn }, unsubscribing->sdp, false));
        QVERIFY(unsubscribed.answerSdp);
        vt::test::await(receiver->applyAnswer(*unsubscribed.answerSdp));
        QVERIFY(vt::test::await(receiver->waitConnected(kConnectMs)));
        const double heard = vt::test::await(receiver->audioLevels()).value(micIn, 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(receiver->audioLevels()).value(micIn, 0) != heard, 10'000);
        QVERIFY(vt::test::await(receiver->audioLevels()).value(micIn, 0) >= 0.02);

        // Closing the screen: an offer without track entries, the name gone from the mids.
        QVERIFY(!vt::test::await(publisher->prepareClose({ s("no-such-mid") })));
        const auto closing = vt::test::await(publisher->prepareClose({ screenMid }));
        QVERIFY(closing);
        QVERIFY(closing->trackMids.isEmpty());
        QVERIFY(!publisher->publishedMids().contains(qMakePair(s("screen"), screenMid)));
        QVERIFY(publisher->publishedMids().contains(qMakePair(s("mic"), micMid)));
        const SfuExchangeResult closed
            = vt::test::await(m_alice->sfu->closeTracks(pub, { screenMid }, closing->sdp, false));
        QVERIFY(closed.answerSdp);
        vt::test::await(publisher->applyAnswer(*closed.answerSdp));
        QCOMPARE(vt::test::await(m_bob->sfu->roomState(kRoom)).publishers()[0].trackNames,
            QStringList { s("mic") });
        // The microphone keeps flowing after the renegotiation.
        QTRY_VERIFY_WITH_TIMEOUT(
            vt::test::await(receiver->audioLevels()).value(micIn, 0) >= 0.02, 10'000);

        vt::test::await(m_bob->sfu->leave(kRoom, { sub }, true));
        vt::test::await(m_alice->sfu->leave(kRoom, { pub }, true));
        vt::test::await(receiver->close());
        vt::test::await(publisher->close());
        QCOMPARE(vt::test::await(receiver->audioLevels()).size(), 0);
        bool refused = false;
        try {
            vt::test::await(publisher->preparePublish(media.publishableTracks()));
        } catch (const SfuStateError& e) {
            refused = QString::fromUtf8(e.what()) == s("这条会话已经关掉了");
        }
        QVERIFY(refused);
        vt::test::await(media.dispose());
    }
};

VT_TEST_GUILESS_MAIN(TestSfuMedia)
#include "test_sfu_media.moc"
