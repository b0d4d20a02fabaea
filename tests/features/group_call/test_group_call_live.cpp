// Three members of group-1's call on the real SFU (Janus behind the demo backend), inside the
// test's network namespace: alice joins from the group-call page of her engine as the app
// composes it; bob and carol join from rooms of their own. Everyone's media run over
// webrtcbin with test sources; the engine's clock is walked on with the real time.
#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "core/ui/desktop_flags.h"
#include "data/api/sfu_api.h"
#include "data/sfu/sfu_live_track.h"
#include "data/sfu/sfu_local_media.h"
#include "data/sfu/webrtc_sfu_peer_connection.h"
#include "demo_sfu.h"
#include "demo_sfu_janus.h"
#include "domain/group_call/group_call_session_host.h"
#include "domain/group_call/sfu_room.h"
#include "prefs.h"

#include <QTemporaryDir>
#include <QTimer>

using namespace vt;
using namespace vt::test;

namespace {

constexpr int kMediaWaitMs = 30'000;

QCoro::Task<QJsonArray> noServers()
{
    co_return QJsonArray {};
}

// A tone at `volume` as the microphone.
SfuCapture toneCapture(double volume)
{
    SfuCapture capture;
    capture.microphone = [volume]() -> QCoro::Task<SfuStream> {
        SfuStream stream;
        stream.audio << std::make_shared<SfuLiveTrack>(u"mic"_qs, u"audio"_qs,
            u"audiotestsrc is-live=true wave=sine freq=440 volume=%1"_qs.arg(volume));
        co_return stream;
    };
    return capture;
}

// A member outside alice's engine: its own REST client, control API, media and room.
struct Member {
    std::unique_ptr<CredentialStore> prefs;
    NetworkAccess network;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<SfuApi> api;
    std::unique_ptr<WebrtcSfuLocalMedia> media;
    std::unique_ptr<SfuRoom> room;

    Member(ComposedFixture& f, const QTemporaryDir& dir, const QString& user, double volume)
    {
        prefs = openPrefs(dir.filePath(user + u".ini"_qs));
        vt::test::await(prefs->saveAuthToken(f.demo.store().issueToken(user)));
        client = std::make_unique<ApiClient>(
            AppConfig(f.demo.loopback().host(), {}), *prefs, *f.clock, network.manager(), nullptr);
        api = std::make_unique<SfuApi>(*client);
        media = std::make_unique<WebrtcSfuLocalMedia>(toneCapture(volume));
        WebrtcSfuLocalMedia* m = media.get();
        Clock* clock = f.clock;
        SfuRoomDeps deps { *api,
            [m, clock]() -> std::unique_ptr<SfuPeerConnection> {
                return std::make_unique<WebrtcSfuPeerConnection>(
                    &noServers, [m](const QString& name) { return m->trackOf(name); }, *clock);
            },
            *media, *f.clock, user, {} };
        room = std::make_unique<SfuRoom>(deps, u"1"_qs);
    }
};

} // namespace

class TestGroupCallLive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<SfuRoomView>();
        qRegisterMetaType<SfuIncomingMedia>();
    }

    // Alice opens the page; bob and carol join: the wall shows the three of them with the
    // count, bob's loud tone takes the speaker view, and hang-up leaves the room.
    void threeOnThePage()
    {
        if (!JanusProcess::installed()) {
            QSKIP("janus is not installed");
        }
        JanusProcess janus;
        QString error;
        QVERIFY2(janus.start(&error), qPrintable(error));
        ComposedFixture f([](ComposedFixture& fx) {
            fx.container->override<SfuLocalMedia, WebrtcSfuLocalMedia>(
                std::make_unique<WebrtcSfuLocalMedia>(toneCapture(0.0)));
        });
        DemoSfu::of(f.demo)->setJanusUrl(janus.url());
        f.start();
        QTimer walk;
        bool walking = false;
        QObject::connect(&walk, &QTimer::timeout, &walk, [&f, &walking] {
            if (!walking) {
                walking = true;
                f.clock->advance(50);
                walking = false;
            }
        });
        walk.start(50);

        f.container->get<DesktopFlags>().setFeatures(true);
        ScreenWindow w(*f.container);
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.settled());
        AppRouter& router = f.router();
        const int depth = router.depth();
        router.push(router.locationOf(u"/message/group/call"_qs,
            { { u"id"_qs, u"group-1"_qs }, { u"name"_qs, u"产品小组"_qs } }));
        GroupCallSessionHost& host = f.container->get<GroupCallSessionHost>();
        QTRY_VERIFY_WITH_TIMEOUT(host.sessionFor(u"group-1"_qs)
                && host.sessionFor(u"group-1"_qs)->view().phase == SfuRoomPhase::joined,
            kMediaWaitMs);

        QTemporaryDir dir;
        Member bob(f, dir, u"10002"_qs, 0.8);
        Member carol(f, dir, u"10003"_qs, 0.0);
        vt::test::await(bob.room->join());
        vt::test::await(carol.room->join());
        SfuRoom& alice = host.sessionFor(u"group-1"_qs)->controller().room();
        vt::test::await(alice.refreshRoomState());

        const QString three = f.tr("group.callPeople").replace(u"{n}"_qs, u"3"_qs);
        const auto text = [&w](const QString& name) {
            QQuickItem* i = w.find(name);
            return i ? i->property("text").toString() : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(text(u"groupCallSubtitle"_qs).startsWith(three), kMediaWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(w.find(u"groupCallSpeakerView"_qs), kMediaWaitMs);
        QTRY_VERIFY(w.find(u"group-call-member-10002"_qs, w.find(u"groupCallSpeakerView"_qs)));
        QTRY_VERIFY(w.find(u"group-call-member-10003"_qs, w.find(u"groupCallSpeakerStrip"_qs)));

        const std::optional<QPointF> at
            = settledCentre([&w] { return w.find(u"group-call-hangup"_qs); });
        QVERIFY(at);
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, at->toPoint());
        QTRY_COMPARE(router.depth(), depth);
        QVERIFY(!host.session());
        vt::test::await(bob.room->refreshRoomState());
        QTRY_COMPARE_WITH_TIMEOUT(bob.room->view().participants.size(), 2, kMediaWaitMs);

        vt::test::await(bob.room->dispose());
        vt::test::await(carol.room->dispose());
        walk.stop();
    }
};

VT_TEST_MAIN(TestGroupCallLive)
#include "test_group_call_live.moc"
