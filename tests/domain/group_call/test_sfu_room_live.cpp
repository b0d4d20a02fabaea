// Three members of one group call on the real SFU (Janus behind the demo backend), inside
// the test's network namespace: alice's room from her engine as the app composes it, bob's
// and carol's made alike by hand. Everyone's media run over webrtcbin with test sources;
// every room's timers run on the engine's clock, walked on with the real time.
#include "await.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "core/notify/notice_bus.h"
#include "data/api/sfu_api.h"
#include "data/sfu/sfu_live_track.h"
#include "data/sfu/sfu_local_media.h"
#include "data/sfu/webrtc_sfu_peer_connection.h"
#include "demo_sfu.h"
#include "demo_sfu_janus.h"
#include "domain/group_call/sfu_room.h"
#include "domain/group_call/sfu_room_factory.h"
#include "prefs.h"
#include "signed_in_fixture.h"
#include "test_main.h"
#include "test_text.h"

#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace vt;
using namespace vt::test;

namespace {

constexpr int kMediaWaitMs = 30'000;
const QString kRoom = QStringLiteral("1"); // group 1: alice, bob and carol

QCoro::Task<QJsonArray> noServers()
{
    co_return QJsonArray {};
}

// A tone at `volume` as the microphone; the screen a moving picture that shows one new
// frame every 12 s (the burst of repeats it then sends is the only motion), so a receiver
// sees it freeze and move again.
SfuCapture testCapture(double volume)
{
    SfuCapture capture;
    capture.microphone = [volume]() -> QCoro::Task<SfuStream> {
        SfuStream stream;
        stream.audio << std::make_shared<SfuLiveTrack>(s("mic"), s("audio"),
            s("audiotestsrc is-live=true wave=sine freq=440 volume=%1").arg(volume));
        co_return stream;
    };
    capture.screen = [](QString, bool) -> QCoro::Task<SfuStream> {
        SfuStream stream;
        stream.video << std::make_shared<SfuLiveTrack>(s("screen"), s("video"),
            s("videotestsrc is-live=true pattern=ball ! video/x-raw,framerate=1/12"));
        co_return stream;
    };
    return capture;
}

// What one member's room delivered.
struct Seen {
    QList<SfuIncomingMedia> incoming;
    QList<SfuIncomingMedia> dropped;

    void watch(SfuRoom& room)
    {
        QObject::connect(&room, &SfuRoom::incomingMedia, &room,
            [this](const SfuIncomingMedia& m) { incoming << m; });
        QObject::connect(&room, &SfuRoom::droppedMedia, &room,
            [this](const SfuIncomingMedia& m) { dropped << m; });
    }
    [[nodiscard]] int count(const QString& user, const QString& track) const
    {
        return int(std::count_if(incoming.cbegin(), incoming.cend(),
            [&](const auto& m) { return m.userId == user && m.trackName == track; }));
    }
    [[nodiscard]] int droppedOf(const QString& user) const
    {
        return int(std::count_if(
            dropped.cbegin(), dropped.cend(), [&](const auto& m) { return m.userId == user; }));
    }
};

// A member outside alice's engine: its own REST client, control API, media and room.
struct Member {
    std::unique_ptr<CredentialStore> prefs;
    NetworkAccess network;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<SfuApi> api;
    std::unique_ptr<WebrtcSfuLocalMedia> media;
    std::unique_ptr<SfuRoom> room;
    Seen seen;

    Member(ComposedFixture& f, const QTemporaryDir& dir, const char* user, double volume)
    {
        prefs = openPrefs(dir.filePath(s(user) + s(".ini")));
        vt::test::await(prefs->saveAuthToken(f.demo.store().issueToken(s(user))));
        client = std::make_unique<ApiClient>(
            AppConfig(f.demo.loopback().host(), {}), *prefs, *f.clock, network.manager(), nullptr);
        api = std::make_unique<SfuApi>(*client);
        media = std::make_unique<WebrtcSfuLocalMedia>(testCapture(volume));
        WebrtcSfuLocalMedia* m = media.get();
        Clock* clock = f.clock;
        SfuRoomDeps deps { *api,
            [m, clock]() -> std::unique_ptr<SfuPeerConnection> {
                return std::make_unique<WebrtcSfuPeerConnection>(
                    &noServers, [m](const QString& name) { return m->trackOf(name); }, *clock);
            },
            *media, *f.clock, s(user), {} };
        room = std::make_unique<SfuRoom>(deps, kRoom);
        seen.watch(*room);
    }
};

} // namespace

class TestSfuRoomLive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<SfuRoomView>();
        qRegisterMetaType<SfuIncomingMedia>();
    }

    // The sign-in ends during the call: the room from the engine fails and the engine asks
    // for a new sign-in once, however often the room meets the dead session after that.
    void expiredSignInAsksOnce()
    {
        ComposedFixture f;
        f.start();
        int relogins = 0;
        QObject::connect(&f.container->get<NoticeBus>(), &NoticeBus::noticePosted,
            &f.container->get<NoticeBus>(), [&relogins](const AppNotice& n) {
                relogins += std::holds_alternative<ReloginNotice>(n) ? 1 : 0;
            });
        std::unique_ptr<SfuRoom> room = f.container->get<SfuRoomFactory>().make(kRoom);
        f.demo.store().revokeToken(s("demo-token-alice"));
        vt::test::await(room->setMicrophoneEnabled(false));
        vt::test::await(room->setMicrophoneEnabled(true));
        QCOMPARE(room->view().phase, SfuRoomPhase::failed);
        QVERIFY(!room->view().error.isEmpty());
        QTRY_COMPARE(relogins, 1);
        // A second notice would have been posted by now: let the queued ones through.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(relogins, 1);
        vt::test::await(room->dispose());
    }

    void threeMembers()
    {
        if (!JanusProcess::installed()) {
            QSKIP("janus is not installed");
        }
        JanusProcess janus;
        QString error;
        QVERIFY2(janus.start(&error), qPrintable(error));
        // Alice's engine captures test sources instead of the desktop's devices.
        ComposedFixture f([](ComposedFixture& fx) {
            fx.container->override<SfuLocalMedia, WebrtcSfuLocalMedia>(
                std::make_unique<WebrtcSfuLocalMedia>(testCapture(0.5)));
        });
        DemoSfu::of(f.demo)->setJanusUrl(janus.url());
        f.start();
        // The engine's clock follows the real time while media flow.
        QTimer walk;
        bool walking = false; // the walk processes events: never inside itself
        QObject::connect(&walk, &QTimer::timeout, &walk, [&f, &walking] {
            if (!walking) {
                walking = true;
                f.clock->advance(50);
                walking = false;
            }
        });
        walk.start(50);

        std::unique_ptr<SfuRoom> alice = f.container->get<SfuRoomFactory>().make(kRoom);
        QCOMPARE(alice->selfId(), s("10001"));
        Seen aliceSeen;
        aliceSeen.watch(*alice);
        QTemporaryDir dir;
        Member bob(f, dir, "10002", 0.0);
        Member carol(f, dir, "10003", 0.0);

        vt::test::await(alice->join());
        vt::test::await(bob.room->join());
        vt::test::await(carol.room->join());
        // What the group-call hub does on the room's "sfuRoom" events. A refresh asked for
        // while the room's poll is under way runs once that one ends: the view gets there.
        for (SfuRoom* room : { alice.get(), bob.room.get(), carol.room.get() }) {
            vt::test::await(room->refreshRoomState());
            QTRY_COMPARE_WITH_TIMEOUT(room->view().participants.size(), 3, kMediaWaitMs);
            QCOMPARE(room->view().phase, SfuRoomPhase::joined);
        }

        // Each hears the other two, attributed to the right users.
        QTRY_VERIFY_WITH_TIMEOUT(aliceSeen.count(s("10002"), s("mic")) >= 1
                && aliceSeen.count(s("10003"), s("mic")) >= 1,
            kMediaWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            bob.seen.count(s("10001"), s("mic")) >= 1 && bob.seen.count(s("10003"), s("mic")) >= 1,
            kMediaWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(carol.seen.count(s("10001"), s("mic")) >= 1
                && carol.seen.count(s("10002"), s("mic")) >= 1,
            kMediaWaitMs);
        QCOMPARE(bob.seen.count(s("10002"), s("mic")), 0);

        // Alice's tone is the loud one.
        QTRY_COMPARE_WITH_TIMEOUT(bob.room->view().activeSpeaker, s("10001"), kMediaWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(carol.room->view().activeSpeaker, s("10001"), kMediaWaitMs);
        QCOMPARE(alice->view().activeSpeaker, std::nullopt);

        // Alice shares her screen; bob and carol receive it.
        vt::test::await(alice->startScreenShare(s("screen:0"), false));
        QVERIFY(alice->view().screenSharing);
        vt::test::await(bob.room->refreshRoomState());
        vt::test::await(carol.room->refreshRoomState());
        QTRY_VERIFY_WITH_TIMEOUT(bob.seen.count(s("10001"), s("screen")) >= 1, kMediaWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(carol.seen.count(s("10001"), s("screen")) >= 1, kMediaWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(bob.room->view().participants.cbegin(),
                bob.room->view().participants.cend(), [](const auto& p) { return p.sharing; }),
            kMediaWaitMs);

        // Her picture stands still between frames: after 8 s it is withdrawn on both, and it
        // comes back once it moves again. The 8 s start over with every late frame, which a
        // starved machine delivers for a while (44 s in all, once, beside CPU hogs).
        constexpr int kWithdrawWaitMs = 2 * kMediaWaitMs;
        QTRY_VERIFY_WITH_TIMEOUT(bob.seen.droppedOf(s("10001")) >= 1, kWithdrawWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(carol.seen.droppedOf(s("10001")) >= 1, kWithdrawWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(bob.seen.count(s("10001"), s("screen")) >= 2, kMediaWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(carol.seen.count(s("10001"), s("screen")) >= 2, kMediaWaitMs);
        QCOMPARE(bob.seen.dropped.value(0).trackName, s("screen"));

        const QString summary = bob.room->diagnostics().summary();
        QVERIFY2(summary.startsWith(s("群通话诊断\n房间：1（epoch ")), qPrintable(summary));
        QVERIFY2(summary.contains(s("10001|screen → ")), qPrintable(summary));
        QVERIFY2(summary.contains(s("共享屏卡死：10001 的 screen 连续 8 秒没有新帧")),
            qPrintable(summary));

        // Bob and carol leave first; alice, the last one out, writes the record of three.
        vt::test::await(bob.room->dispose());
        vt::test::await(carol.room->dispose());
        vt::test::await(alice->dispose());
        QVERIFY(alice->lastLeave());
        QVERIFY(alice->lastLeave()->announce);
        QCOMPARE(alice->lastLeave()->participants, 3);
        QVERIFY(bob.room->lastLeave());
        QVERIFY(!bob.room->lastLeave()->announce);
        walk.stop();
    }
};

VT_TEST_MAIN(TestSfuRoomLive)
#include "test_sfu_room_live.moc"
