// Alice's group calls as the app composes them, on the real SFU (Janus behind the demo
// backend) inside the test's network namespace: the composition's session host joins her,
// the hub keeps her running room, and the demo backend's bots are the other members. Her
// media are test sources; the engine's clock follows the real time while media flow.
#include "await.h"
#include "core/i18n/app_i18n.h"
#include "demo_calls.h"
#include "domain/call/call_busy.h"
#include "domain/group_call/group_call_controller.h"
#include "domain/group_call/group_call_hub.h"
#include "domain/group_call/group_call_session_host.h"
#include "domain/group_call/sfu_room.h"
#include "domain/group_call/sfu_room_diagnostics.h"
#include "domain/session/session_service.h"
#include "domain/session/startup_hooks.h"
#include "features/chat/chat_action_seams.h"
#include "heard_sink.h"
#include "live_group_call_fixture.h"
#include "test_main.h"
#include "test_text.h"

#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

constexpr int kWaitMs = 30'000;
const QString kEngineRoom = QStringLiteral("1"); // group-1: alice, bob and carol
const QString kBobName = QStringLiteral("王博");

// The mid of a member's microphone as the room's diagnostics list it ("<user>|mic → <mid>（发布者
// 会话 <session>）"), or "" while it is not subscribed.
QString micMidOf(const SfuRoomDiagnostics& d, const QString& user)
{
    const QString head = user + QStringLiteral("|mic → ");
    for (const QString& line : d.subscriptions) {
        if (line.startsWith(head)) {
            return line.mid(head.size()).section(QStringLiteral("（"), 0, 0);
        }
    }
    return {};
}

} // namespace

class TestGroupCallEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveGroupCallFixture> f;
    QString groupName;

    GroupCallSessionHost& host() { return f->host(); }
    GroupCallHub& hub() { return f->container->get<GroupCallHub>(); }
    DemoSfu& sfu() { return *DemoSfu::of(f->demo); }
    DemoSfuBots& bots() { return f->bots(); }
    [[nodiscard]] bool groupBusy() { return f->container->get<GroupCallBusy>().busy(); }

    void runStartupStep(const QString& name)
    {
        for (const StartupHooks::Step& step :
            f->container->get<StartupHooks>().steps(StartupHooks::Stage::Running)) {
            if (step.name == name) {
                vt::test::await(step.run());
            }
        }
    }

    // Opens group-1's call page on the host and waits until alice is in the room.
    GroupCallSession* joinGroup()
    {
        GroupCallSession* session = vt::test::await(host().openPage(productGroup, groupName));
        [&] {
            QVERIFY(session);
            QTRY_COMPARE_WITH_TIMEOUT(session->view().phase, SfuRoomPhase::joined, kWaitMs);
            // The join ends once her microphone is published.
            QTRY_VERIFY_WITH_TIMEOUT(session->view().micPublished, kWaitMs);
            QVERIFY(sfu().memberIdsOf(kEngineRoom).contains(alice));
        }();
        return session;
    }

    // The call records alice's engine sent, as the backend received them.
    [[nodiscard]] QList<QJsonObject> callRecords() const
    {
        QList<QJsonObject> out;
        for (const RecordedRequest& r :
            f->demo.loopback().requestsTo(QStringLiteral("/enterprise/im/sendMessage"))) {
            const QJsonObject body = r.json();
            if (body.value(u"type").toString() == u"webrtc") {
                out << body;
            }
        }
        return out;
    }

    // Alice's leaves of the room (not the closing of one session for a rebuild).
    [[nodiscard]] int roomLeaves() const
    {
        int n = 0;
        for (const RecordedRequest& r :
            f->demo.loopback().requestsTo(QStringLiteral("/enterprise/sfu/leave"))) {
            n += r.json().value(u"closing").toBool() ? 1 : 0;
        }
        return n;
    }

    // Lets everything already queued run (no time passes on the engine's clock).
    static void drain()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The members' sound plays into a sink that the test reads.
        QVERIFY(HeardSinks::install());
        qputenv("VANTORELL_AUDIO_SINK", HeardSinks::kFactory);
        qRegisterMetaType<SfuRoomView>();
        qRegisterMetaType<SfuIncomingMedia>();
    }

    void init()
    {
        if (!JanusProcess::installed()) {
            QSKIP("janus is not installed");
        }
        // A quiet tone as the microphone; no screen is shared here.
        f = std::make_unique<LiveGroupCallFixture>(s("wave=sine freq=440 volume=0.3"));
        QVERIFY2(f->janusStarted, qPrintable(f->janusError));
        // The start-up step that feeds the hub and the presence from the websocket.
        runStartupStep(QStringLiteral("groupCallSync"));
        groupName = f->conversation(productGroup)->displayName();
        QCOMPARE(groupName, s("产品小组"));
    }

    void cleanup()
    {
        if (f) {
            f->endCall();
        }
        f.reset();
    }

    // The host puts alice in the room and the hub holds it; bob joins her; his leaving shows the
    // departure toast with his roster name; alice, the last of the two out, writes one record of
    // two with the group-call mark.
    void departureToastAndOneRecord()
    {
        GroupCallSession* session = joinGroup();
        QVERIFY(session);
        QCOMPARE(host().sessionFor(productGroup), session);
        QVERIFY(host().pageOpen());
        QVERIFY(groupBusy());
        QCOMPARE(hub().currentRoom(), &session->controller().room());
        QCOMPARE(hub().currentRoomId(), kEngineRoom);
        QCOMPARE(session->memberCount(), 1);

        QCOMPARE(bots().join({ QStringLiteral("bob") }, productGroup), s("joining 1"));
        QTRY_COMPARE_WITH_TIMEOUT(session->memberCount(), 2, kWaitMs);
        const QList<GroupCallMember> members = session->view().members;
        QCOMPARE(members.value(0).userId, alice);
        QVERIFY(members.value(0).isMe);
        QCOMPARE(members.value(1).userId, bob);
        QCOMPARE(members.value(1).name, kBobName);
        QVERIFY(members.value(1).inCall);

        f->toasts.clear();
        QVERIFY(bots().leave(QStringLiteral("bob")));
        const QString left = f->container->get<AppI18n>().t(
            QStringLiteral("group.callMemberLeft"), { { QStringLiteral("name"), kBobName } });
        QVERIFY(!left.contains(u"{name}"));
        QTRY_COMPARE_WITH_TIMEOUT(f->toasts, QStringList { left }, kWaitMs);
        QCOMPARE(session->memberCount(), 1);
        QVERIFY(callRecords().isEmpty());

        vt::test::await(host().end());
        QVERIFY(!host().session());
        QVERIFY(!hub().currentRoom());
        QVERIFY(!groupBusy());
        QVERIFY(!sfu().memberIdsOf(kEngineRoom).contains(alice));
        QTRY_COMPARE(callRecords().size(), 1);
        drain();
        QCOMPARE(callRecords().size(), 1);
        const QJsonObject record = callRecords().constFirst();
        QCOMPARE(record.value(u"toContactId").toString(), productGroup);
        const QJsonObject mark = record.value(u"extends").toObject();
        QCOMPARE(mark.value(u"group_call").toInt(), 1);
        QCOMPARE(mark.value(u"participants").toInt(), 2);
        QVERIFY(mark.contains(u"callTime"));
    }

    // Only the leave that empties a room of several writes: alone, or while bob stays,
    // alice's leaving writes nothing.
    void noRecordUnlessLastOfSeveral_data()
    {
        QTest::addColumn<bool>("bobStays");
        QTest::newRow("alone") << false;
        QTest::newRow("bob stays") << true;
    }
    void noRecordUnlessLastOfSeveral()
    {
        QFETCH(bool, bobStays);
        if (bobStays) {
            QCOMPARE(bots().join({ QStringLiteral("bob") }, productGroup), s("joining 1"));
            QTRY_VERIFY_WITH_TIMEOUT(sfu().memberIdsOf(kEngineRoom).contains(bob), kWaitMs);
        }
        GroupCallSession* session = joinGroup();
        QVERIFY(session);
        QTRY_COMPARE_WITH_TIMEOUT(session->memberCount(), bobStays ? 2 : 1, kWaitMs);
        vt::test::await(host().end());
        QVERIFY(!sfu().memberIdsOf(kEngineRoom).contains(alice));
        QCOMPARE(sfu().memberIdsOf(kEngineRoom).contains(bob), bobStays);
        drain();
        QVERIFY(callRecords().isEmpty());
    }

    // A one-to-one call that starts ringing ends the running group call: alice leaves the
    // room and the busy flags swap; the chat's join then refuses with the busy toast.
    void oneToOneCallEndsTheGroupCall()
    {
        runStartupStep(QStringLiteral("callSync"));
        QCOMPARE(bots().join({ QStringLiteral("bob") }, productGroup), s("joining 1"));
        GroupCallSession* session = joinGroup();
        QVERIFY(session);
        QVERIFY(groupBusy());
        const QPointer<GroupCallSession> ending(session);

        QVERIFY(DemoCalls::of(f->demo)->call(carol, alice));
        QTRY_VERIFY_WITH_TIMEOUT(f->container->get<CallBusy>().busy(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!host().session(), kWaitMs);
        QVERIFY(!groupBusy());
        QVERIFY(!host().pageOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!sfu().memberIdsOf(kEngineRoom).contains(alice), kWaitMs);
        QVERIFY(sfu().memberIdsOf(kEngineRoom).contains(bob));
        QVERIFY(!hub().currentRoom());

        const QString before = f->top();
        f->toasts.clear();
        f->container->get<ChatActionSeams>().joinGroupCall(productGroup, groupName);
        QTRY_COMPARE(f->toasts, QStringList { f->tr("group.callBusy") });
        QCOMPARE(f->top(), before);
        DemoCalls::of(f->demo)->hangup(carol);
        // The ended session goes once its leave has finished; the engine must outlast it.
        QTRY_VERIFY_WITH_TIMEOUT(ending.isNull(), kWaitMs);
    }

    // Signing out during a group call leaves the room before the session goes.
    void signOutLeavesTheRoomFirst()
    {
        QCOMPARE(bots().join({ QStringLiteral("bob") }, productGroup), s("joining 1"));
        GroupCallSession* session = joinGroup();
        QVERIFY(session);
        QCOMPARE(roomLeaves(), 0);
        int leavesWhenSignedOut = -1;
        QStringList membersWhenSignedOut;
        QObject::connect(&f->session(), &SessionStore::stateChanged, &f->session(), [&] {
            if (!f->session().state().user && leavesWhenSignedOut < 0) {
                leavesWhenSignedOut = roomLeaves();
                membersWhenSignedOut = sfu().memberIdsOf(kEngineRoom);
            }
        });
        vt::test::await(f->container->get<SessionService>().logout());
        QVERIFY(!f->session().state().user);
        QCOMPARE(leavesWhenSignedOut, 1);
        QCOMPARE(membersWhenSignedOut, QStringList { bob });
        QVERIFY(!host().session());
        QVERIFY(!groupBusy());
        QVERIFY(!hub().currentRoom());
    }

    // A one-to-one call has just ended the group call and alice signs out while that leave is
    // still on its way to a slow server: the sign-out waits for it, so the room is left and
    // the call released before she is signed out.
    void signOutWaitsForALeaveUnderWay()
    {
        runStartupStep(QStringLiteral("callSync"));
        QCOMPARE(bots().join({ bob }, productGroup), s("joining 1"));
        GroupCallSession* session = joinGroup();
        QVERIFY(session);
        const QPointer<GroupCallSession> ending(session);
        DemoSfu& server = sfu();
        f->demo.route(QStringLiteral("/enterprise/sfu/leave"),
            [&server](const RecordedRequest& request, const DemoCaller& caller) {
                ScriptedReply reply = server.answer(QStringLiteral("leave"), request, caller);
                reply.delayMs = 1500;
                return reply;
            });
        bool endedWhenSignedOut = false;
        bool signedOut = false;
        QObject::connect(&f->session(), &SessionStore::stateChanged, &f->session(), [&] {
            if (!f->session().state().user && !signedOut) {
                signedOut = true;
                endedWhenSignedOut = ending.isNull() || ending->controller().isDisposed();
            }
        });

        QVERIFY(DemoCalls::of(f->demo)->call(carol, alice));
        QTRY_VERIFY_WITH_TIMEOUT(f->container->get<CallBusy>().busy(), kWaitMs);
        QVERIFY(!host().session());
        QCOMPARE(host().endingCount(), 1);
        vt::test::await(f->container->get<SessionService>().logout());
        QVERIFY(signedOut);
        QVERIFY(endedWhenSignedOut);
        QCOMPARE(roomLeaves(), 1);
        QCOMPARE(sfu().memberIdsOf(kEngineRoom), QStringList { bob });
        QVERIFY(!hub().currentRoom());
        DemoCalls::of(f->demo)->hangup(carol);
        QTRY_VERIFY_WITH_TIMEOUT(ending.isNull(), kWaitMs);
    }

    // Bob and carol speak in turn (each pauses while the other talks): the speaker alice sees
    // moves from one to the other and back, never to alice herself.
    void speakerFollowsWhoTalks()
    {
        QVERIFY(f->bobAndCarolJoin(kWaitMs));
        GroupCallSession* session = joinGroup();
        QVERIFY(session);
        QTRY_VERIFY_WITH_TIMEOUT(f->threeInTheCall(), kWaitMs);
        QStringList speakers; // each change of the speaker, in order
        QObject::connect(&session->controller(), &GroupCallController::viewChanged, session,
            [&speakers](const GroupCallView& view) {
                const QString now = view.activeSpeaker.value_or(QString());
                if (!now.isEmpty() && (speakers.isEmpty() || speakers.constLast() != now)) {
                    speakers << now;
                }
            });
        // Three changes: one of them took over from the other, and the first came back.
        QTRY_VERIFY2_WITH_TIMEOUT(speakers.size() >= 3, qPrintable(speakers.join(u' ')), 60'000);
        for (const QString& who : std::as_const(speakers)) {
            QVERIFY2(who == bob || who == carol, qPrintable(who));
        }
        QCOMPARE(speakers.at(2), speakers.at(0));
        QVERIFY(speakers.at(1) != speakers.at(0));
    }

    // Every member's sound plays where the desktop's sound goes (here a sink that the test
    // reads), one stream each, while the speaker is still found; a member who leaves falls
    // silent there while the others go on.
    void everyMemberIsHeardAtTheOutput()
    {
        QVERIFY(f->bobAndCarolJoin(kWaitMs));
        GroupCallSession* session = joinGroup();
        QVERIFY(session);
        QTRY_VERIFY_WITH_TIMEOUT(f->threeInTheCall(), kWaitMs);
        SfuRoom& room = session->controller().room();
        const auto output = [&room](const QString& user) {
            const QString mid = micMidOf(room.diagnostics(), user);
            return mid.isEmpty() ? QString() : s("play-") + mid;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!output(bob).isEmpty() && !output(carol).isEmpty(), kWaitMs);
        const QString bobOut = output(bob);
        const QString carolOut = output(carol);
        // The bots pause in turn: each is heard within a few turns.
        QTRY_VERIFY2_WITH_TIMEOUT(
            HeardSinks::of(bobOut).loud > 0 && HeardSinks::of(carolOut).loud > 0,
            qPrintable(HeardSinks::names().join(u' ')), 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(session->view().activeSpeaker.has_value(), kWaitMs);

        QVERIFY(bots().leave(QStringLiteral("carol")));
        QTRY_VERIFY_WITH_TIMEOUT(output(carol).isEmpty(), kWaitMs);
        const qint64 carolHeard = HeardSinks::of(carolOut).loud;
        // Two seconds more of bob's voice (20 ms a packet), and not a sound of carol's.
        const qint64 bobHeard = HeardSinks::of(bobOut).loud;
        QTRY_VERIFY_WITH_TIMEOUT(HeardSinks::of(bobOut).loud >= bobHeard + 100, 60'000);
        QCOMPARE(HeardSinks::of(carolOut).loud, carolHeard);
    }

    // A page for what is not a known group of alice's refuses and leaves her call running.
    void pageForNoKnownGroupRefuses()
    {
        GroupCallSession* session = joinGroup();
        QVERIFY(session);
        const QString unknown[] = { QString(), QStringLiteral("group-"),
            QStringLiteral("group-999"), bob, QStringLiteral(" group-1") };
        for (const QString& id : unknown) {
            GroupCallSession* refused = vt::test::await(host().openPage(id, groupName));
            QVERIFY2(!refused, qPrintable(id));
            QCOMPARE(host().session(), session);
            QVERIFY(host().pageOpen());
        }
        drain();
        QCOMPARE(session->view().phase, SfuRoomPhase::joined);
        QCOMPARE(hub().currentRoom(), &session->controller().room());
        QCOMPARE(sfu().memberIdsOf(kEngineRoom), QStringList { alice });
        QVERIFY(groupBusy());
        // The same group's page again keeps the one session.
        QCOMPARE(vt::test::await(host().openPage(productGroup, groupName)), session);
    }
};

VT_TEST_MAIN(TestGroupCallEngine)
#include "test_group_call_engine.moc"
