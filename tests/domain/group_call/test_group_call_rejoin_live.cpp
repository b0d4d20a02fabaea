// Members coming and going in one group call on the real SFU (Janus behind the demo backend),
// inside the test's network namespace. Alice calls through her engine as the app composes it;
// bob, carol and dave are rooms of their own. Everyone's microphone is a tone, and hearing
// someone means that the level of their microphone reaches the receive connection.
#include "await.h"
#include "core/audio/sfu_rtc_backend.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "core/util/memory_release.h"
#include "data/api/sfu_api.h"
#include "data/sfu/sfu_live_track.h"
#include "data/sfu/sfu_local_media.h"
#include "data/sfu/webrtc_sfu_peer_connection.h"
#include "domain/group_call/group_call_controller.h"
#include "domain/group_call/group_call_session_host.h"
#include "domain/group_call/sfu_room.h"
#include "domain/group_call/sfu_room_diagnostics.h"
#include "live_group_call_fixture.h"
#include "prefs.h"
#include "test_main.h"
#include "test_text.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

constexpr int kRejoinWaitMs = 60'000;
const QString kGroupRoom = QStringLiteral("1");
// Lowest level that counts as speech in the room.
constexpr double kHeardLevel = 0.02;

QCoro::Task<QJsonArray> noIceServers()
{
    co_return QJsonArray {};
}

SfuCapture loudTone()
{
    SfuCapture capture;
    capture.microphone = []() -> QCoro::Task<SfuStream> {
        SfuStream stream;
        stream.audio << std::make_shared<SfuLiveTrack>(
            s("mic"), s("audio"), s("audiotestsrc is-live=true wave=sine freq=440 volume=0.5"));
        co_return stream;
    };
    return capture;
}

// The mid of a subscription as the room's diagnostics list it ("<user>|mic → <mid>（发布者会话
// <session>）"), when it is subscribed from that publish session.
QString micMidOf(const SfuRoomDiagnostics& d, const QString& user, const QString& session)
{
    const QString head = user + s("|mic → ");
    for (const QString& line : d.subscriptions) {
        if (line.startsWith(head) && line.endsWith(s("（发布者会话 ") + session + s("）"))) {
            return line.mid(head.size()).section(s("（"), 0, 0);
        }
    }
    return {};
}

// A member outside alice's engine: its own REST client, control API, media and room, and the
// connections its room made.
struct CallMember {
    std::unique_ptr<CredentialStore> prefs;
    NetworkAccess network;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<SfuApi> api;
    std::unique_ptr<WebrtcSfuLocalMedia> media;
    std::vector<QPointer<SfuPeerConnection>> connections;
    std::unique_ptr<SfuRoom> room;

    CallMember(ComposedFixture& f, const QTemporaryDir& dir, const QString& user)
    {
        prefs = openPrefs(dir.filePath(user + s(".ini")));
        vt::test::await(prefs->saveAuthToken(f.demo.store().issueToken(user)));
        client = std::make_unique<ApiClient>(
            AppConfig(f.demo.loopback().host(), {}), *prefs, *f.clock, network.manager(), nullptr);
        api = std::make_unique<SfuApi>(*client);
        media = std::make_unique<WebrtcSfuLocalMedia>(loudTone());
        WebrtcSfuLocalMedia* m = media.get();
        Clock* clock = f.clock;
        SfuRoomDeps deps { *api,
            [this, m, clock]() -> std::unique_ptr<SfuPeerConnection> {
                auto c = std::make_unique<WebrtcSfuPeerConnection>(
                    &noIceServers, [m](const QString& name) { return m->trackOf(name); }, *clock);
                connections.emplace_back(c.get());
                return c;
            },
            *media, *f.clock, user, {} };
        room = std::make_unique<SfuRoom>(deps, kGroupRoom);
    }

    [[nodiscard]] QString publishSession() const
    {
        return room->diagnostics().publishSession.value_or(QString());
    }

    // Whether the microphone of each of these members (user id, publish session) reaches
    // this member's receive connection.
    [[nodiscard]] bool hears(const QList<QPair<QString, QString>>& others)
    {
        QHash<QString, double> levels;
        for (const QPointer<SfuPeerConnection>& c : connections) {
            if (c) {
                levels.insert(vt::test::await(c->audioLevels()));
            }
        }
        const SfuRoomDiagnostics d = room->diagnostics();
        return std::all_of(others.cbegin(), others.cend(), [&](const auto& other) {
            const QString mid = micMidOf(d, other.first, other.second);
            return !mid.isEmpty() && levels.value(mid) >= kHeardLevel;
        });
    }
};

} // namespace

class TestGroupCallRejoinLive : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveGroupCallFixture> f;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<SfuRoomView>();
        qRegisterMetaType<SfuIncomingMedia>();
    }

    void init()
    {
        if (!JanusProcess::installed()) {
            QSKIP("janus is not installed");
        }
        f = std::make_unique<LiveGroupCallFixture>(s("wave=sine freq=440 volume=0.5"));
        QVERIFY2(f->janusStarted, qPrintable(f->janusError));
        // Dave joins the group for the fourth seat of its call.
        f->demo.store().group(productGroup)->members.append({ dave });
    }

    void cleanup()
    {
        if (f) {
            f->endCall();
        }
        f.reset();
    }

    // Alice, bob and carol talk; bob leaves; dave joins and bob comes back: everyone hears
    // everyone. Janus renegotiates nobody on its own when bob's sessions go, so every later
    // subscription still gets its offer. At the end alice's call leaves nothing running and the
    // memory-release service trims.
    void leaveJoinAndRejoin()
    {
        GroupCallSessionHost& host = f->host();
        GroupCallSession* session = vt::test::await(host.openPage(productGroup, s("产品小组")));
        QVERIFY(session);
        QTRY_VERIFY_WITH_TIMEOUT(session->view().micPublished, kRejoinWaitMs);
        SfuRoom& alice = session->controller().room();
        const auto aliceSession
            = [&alice] { return alice.diagnostics().publishSession.value_or(QString()); };
        const auto aliceHas = [&alice](const CallMember& m) {
            return !micMidOf(alice.diagnostics(), m.room->selfId(), m.publishSession()).isEmpty();
        };

        QTemporaryDir dir;
        auto bob = std::make_unique<CallMember>(*f, dir, vt::test::bob);
        CallMember carol(*f, dir, vt::test::carol);
        vt::test::await(bob->room->join());
        vt::test::await(carol.room->join());
        QTRY_COMPARE_WITH_TIMEOUT(session->memberCount(), 3, kRejoinWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(aliceHas(*bob) && aliceHas(carol), kRejoinWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(bob->hears({ { alice.selfId(), aliceSession() },
                                     { carol.room->selfId(), carol.publishSession() } }),
            kRejoinWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(carol.hears({ { alice.selfId(), aliceSession() },
                                     { bob->room->selfId(), bob->publishSession() } }),
            kRejoinWaitMs);

        // Bob leaves; the others see two in the call.
        vt::test::await(bob->room->dispose());
        bob.reset();
        QTRY_COMPARE_WITH_TIMEOUT(session->memberCount(), 2, kRejoinWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(carol.room->view().participants.size(), 2, kRejoinWaitMs);

        // Dave joins, then bob comes back on new sessions.
        QStringList aliceGot;
        connect(&alice, &SfuRoom::incomingMedia, &alice, [&aliceGot](const SfuIncomingMedia& m) {
            aliceGot << m.userId + s("|") + m.trackName;
        });
        CallMember daveRoom(*f, dir, vt::test::dave);
        vt::test::await(daveRoom.room->join());
        CallMember bobAgain(*f, dir, vt::test::bob);
        vt::test::await(bobAgain.room->join());
        QTRY_COMPARE_WITH_TIMEOUT(session->memberCount(), 4, kRejoinWaitMs);

        QTRY_VERIFY_WITH_TIMEOUT(
            aliceHas(carol) && aliceHas(daveRoom) && aliceHas(bobAgain), kRejoinWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(aliceGot.contains(vt::test::dave + s("|mic"))
                && aliceGot.contains(vt::test::bob + s("|mic")),
            kRejoinWaitMs);
        const QPair<QString, QString> a { alice.selfId(), aliceSession() };
        const QPair<QString, QString> b { bobAgain.room->selfId(), bobAgain.publishSession() };
        const QPair<QString, QString> c { carol.room->selfId(), carol.publishSession() };
        const QPair<QString, QString> d { daveRoom.room->selfId(), daveRoom.publishSession() };
        QTRY_VERIFY_WITH_TIMEOUT(carol.hears({ a, b, d }), kRejoinWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(daveRoom.hears({ a, b, c }), kRejoinWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(bobAgain.hears({ a, c, d }), kRejoinWaitMs);
        // Nobody's subscribe went without an offer on the way.
        for (SfuRoom* room : { &alice, carol.room.get(), daveRoom.room.get() }) {
            const QString summary = room->diagnostics().summary();
            QVERIFY2(!summary.contains(s("SFU 没返回 offer")), qPrintable(summary));
        }

        // Alice hangs up: once everyone is gone no pipeline of the call is left, and the
        // freed heap goes back.
        MemoryRelease& memory = f->container->get<MemoryRelease>();
        const int releases = memory.releases();
        vt::test::await(host.end());
        QVERIFY(!host.session());
        QTRY_VERIFY_WITH_TIMEOUT(memory.releases() > releases, kRejoinWaitMs);
        vt::test::await(bobAgain.room->dispose());
        vt::test::await(daveRoom.room->dispose());
        vt::test::await(carol.room->dispose());
        QTRY_COMPARE_WITH_TIMEOUT(av::sfuRtcBackend().livePipelines(), 0, kRejoinWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(av::sfuRtcBackend().liveSources(), 0, kRejoinWaitMs);
    }

    // Dave publishes a microphone whose media never come up: the backend lists him, Janus has
    // no feed of his. Bob, joining after, asks for all three at once; Janus would refuse the
    // whole request for dave's feed, so dave's is refused alone and bob hears the other two.
    void goneFeedLeftOut()
    {
        GroupCallSession* session
            = vt::test::await(f->host().openPage(productGroup, s("产品小组")));
        QVERIFY(session);
        QTRY_VERIFY_WITH_TIMEOUT(session->view().micPublished, kRejoinWaitMs);
        SfuRoom& alice = session->controller().room();
        QTemporaryDir dir;
        CallMember carol(*f, dir, vt::test::carol);
        vt::test::await(carol.room->join());

        CallMember ghost(*f, dir, vt::test::dave);
        vt::test::await(ghost.media->startMicrophone());
        const QString ghostSession
            = vt::test::await(ghost.api->createSession(kGroupRoom, s("publish")));
        QVERIFY(!ghostSession.isEmpty());
        {
            WebrtcSfuLocalMedia* m = ghost.media.get();
            WebrtcSfuPeerConnection pc(
                &noIceServers, [m](const QString& name) { return m->trackOf(name); }, *f->clock);
            const SfuPreparedSdp offer
                = vt::test::await(pc.preparePublish({ SfuLocalTrack { s("mic"), s("audio") } }));
            QCOMPARE(offer.trackMids.size(), 1);
            const SfuExchangeResult reply = vt::test::await(ghost.api->publish(ghostSession,
                offer.sdp, { SfuApi::PublishTrack { s("mic"), offer.trackMids[0].second } }));
            QVERIFY(reply.answerSdp);
            // The answer is never applied: no media, so Janus never lists the feed.
            vt::test::await(pc.close());
        }
        QVERIFY(DemoSfu::of(f->demo)->memberIdsOf(kGroupRoom).contains(vt::test::dave));

        CallMember bob(*f, dir, vt::test::bob);
        vt::test::await(bob.room->join());
        QTRY_VERIFY_WITH_TIMEOUT(
            bob.hears({ { alice.selfId(), alice.diagnostics().publishSession.value_or(QString()) },
                { carol.room->selfId(), carol.publishSession() } }),
            kRejoinWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            bob.room->diagnostics().summary().contains(s("订阅 10004/mic 没成：not_found")),
            kRejoinWaitMs);
        QVERIFY(micMidOf(bob.room->diagnostics(), vt::test::dave, ghostSession).isEmpty());

        vt::test::await(bob.room->dispose());
        vt::test::await(carol.room->dispose());
        vt::test::await(ghost.api->leave(kGroupRoom, { ghostSession }, true));
        vt::test::await(ghost.media->dispose());
    }
};

VT_TEST_MAIN(TestGroupCallRejoinLive)
#include "test_group_call_rejoin_live.moc"
