// The group-call controller and the session host on the room's stand-ins and the injected
// clock: the member list, the departure notes, the call record, one call at a time.
#include "await.h"
#include "core/util/spawn.h"
#include "domain/group_call/group_call_controller.h"
#include "domain/group_call/group_call_hub.h"
#include "domain/group_call/group_call_session_host.h"
#include "manual_clock.h"
#include "sfu_room_fakes.h"
#include "test_main.h"
#include "test_text.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

SfuParticipant part(const char* id, bool micOn = true, bool sharing = false, bool isMe = false)
{
    return { s(id), micOn, sharing, isMe };
}

GroupMember rosterMember(const char* id, const char* name)
{
    GroupMember m;
    m.id = s(id);
    m.displayName = s(name);
    m.avatar = s(id) + QStringLiteral(".png");
    return m;
}

SfuRoomMember roomMember(const char* user, const char* session)
{
    return { s(user), s(session), { QStringLiteral("mic") }, false };
}

// "id:me/in/mic/share/speak" per row, for readable comparisons.
QStringList rowsOf(const QList<GroupCallMember>& members)
{
    QStringList out;
    for (const GroupCallMember& m : members) {
        QString flags;
        flags += m.isMe ? u'M' : u'-';
        flags += m.inCall ? u'I' : u'-';
        flags += m.micOn ? u'm' : u'-';
        flags += m.sharing ? u's' : u'-';
        flags += m.speaking ? u'k' : u'-';
        out << m.userId + u':' + m.name + u':' + flags;
    }
    return out;
}

// A roster that comes once the gate opens; it holds nothing of the controller that asked.
QCoro::Task<QList<GroupMember>> rosterAfter(Gate gate, QList<GroupMember> roster)
{
    co_await gate.wait();
    co_return roster;
}

// A group check answered once the gate opens; it holds nothing of the host that asked.
QCoro::Task<bool> knownAfter(Gate gate)
{
    co_await gate.wait();
    co_return true;
}

void settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
}

// The stand-ins every room of a test shares; the signed-in user is 10001.
struct CallFixture {
    ManualClock clock;
    FakeSfuApi api { clock };
    FakeLocalMedia media;
    std::shared_ptr<FakePeerConnection::Shared> pcs
        = std::make_shared<FakePeerConnection::Shared>();
    QList<GroupMember> roster { rosterMember("10001", "我"), rosterMember("10002", "乙"),
        rosterMember("10003", "丙") };
    QStringList toasts; // "key" or "key(name)"
    QList<QPair<qint64, qint64>> records; // participants, seconds
    QStringList made; // conversation ids of the controllers made
    GroupCallRoomSlot* hub = nullptr; // the controllers' room slot

    std::unique_ptr<SfuRoom> makeRoom(const QString& roomId)
    {
        SfuRoomDeps deps { api,
            [this] {
                auto pc = std::make_unique<FakePeerConnection>(pcs, int(pcs->made.size()));
                pcs->made << pc.get();
                return std::unique_ptr<SfuPeerConnection>(std::move(pc));
            },
            media, clock, s("10001"), [](const SfuFailure&) {} };
        return std::make_unique<SfuRoom>(deps, roomId);
    }
    std::unique_ptr<GroupCallController> makeController(
        const QString& conversationId, const QString& name)
    {
        made << conversationId;
        GroupCallControllerDeps deps;
        deps.loadRoster = [this]() -> QCoro::Task<QList<GroupMember>> {
            const QList<GroupMember> list = roster;
            co_return list;
        };
        deps.toast = [this](const QString& key) { toasts << key; };
        deps.namedToast = [this](const QString& key, const QString& name) {
            toasts << key + u'(' + name + u')';
        };
        deps.writeRecord = [this](qint64 participants, qint64 seconds) -> QCoro::Task<> {
            records.append({ participants, seconds });
            co_return;
        };
        deps.hub = hub;
        return std::make_unique<GroupCallController>(
            name, makeRoom(groupCallRoomId(conversationId)), std::move(deps));
    }
    void setMembers(QList<SfuRoomMember> members, qint64 epoch)
    {
        api.state.members = std::move(members);
        api.state.epoch = epoch;
    }
};

} // namespace

class TestGroupCallController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void memberList_data()
    {
        QTest::addColumn<QList<SfuParticipant>>("participants");
        QTest::addColumn<std::optional<QString>>("speaker");
        QTest::addColumn<bool>("mic");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("sharer");

        QTest::newRow("me, in call, roster")
            << QList { part("10003"), part("10001", true, false, true) }
            << std::optional<QString>(s("10003")) << true
            << QStringList { s("10001:我:MIm--"), s("10003:丙:-Im-k"), s("10002:乙:-----") }
            << QString();
        QTest::newRow("me first while not yet a participant")
            << QList { part("10002") } << std::optional<QString>() << true
            << QStringList { s("10001:我:M----"), s("10002:乙:-Im--"), s("10003:丙:-----") }
            << QString();
        QTest::newRow("unknown participant has no name")
            << QList { part("10001", true, false, true), part("20009", false) }
            << std::optional<QString>() << true
            << QStringList { s("10001:我:MIm--"), s("20009::-I---"), s("10002:乙:-----"),
                   s("10003:丙:-----") }
            << QString();
        QTest::newRow("my switch off hides my microphone")
            << QList { part("10001", true, false, true) } << std::optional<QString>() << false
            << QStringList { s("10001:我:MI---"), s("10002:乙:-----"), s("10003:丙:-----") }
            << QString();
        QTest::newRow("sharer is never me")
            << QList { part("10001", true, true, true), part("10002", true, false),
                   part("10003", true, true) }
            << std::optional<QString>() << true
            << QStringList { s("10001:我:MIms-"), s("10002:乙:-Im--"), s("10003:丙:-Ims-") }
            << s("10003");
        QTest::newRow("repeated participant keeps first place, last row")
            << QList { part("10002", false), part("10003"), part("10002", true, true) }
            << std::optional<QString>() << true
            << QStringList { s("10001:我:M----"), s("10002:乙:-Ims-"), s("10003:丙:-Im--") }
            << s("10002");
    }
    void memberList()
    {
        QFETCH(QList<SfuParticipant>, participants);
        QFETCH(std::optional<QString>, speaker);
        QFETCH(bool, mic);
        QFETCH(QStringList, rows);
        QFETCH(QString, sharer);
        SfuRoomView room;
        room.participants = participants;
        room.activeSpeaker = speaker;
        const QList<GroupMember> roster { rosterMember("10001", "我"), rosterMember("10002", "乙"),
            rosterMember("10003", "丙") };
        const QList<GroupCallMember> members = groupCallMembersOf(room, roster, s("10001"), mic);
        QCOMPARE(rowsOf(members), rows);
        const auto found = groupCallSharerAmong(members);
        QCOMPARE(found ? found->userId : QString(), sharer);
    }

    void roomIdOfConversation()
    {
        QCOMPARE(groupCallRoomId(s("group-42")), s("42"));
        QCOMPARE(groupCallRoomId(s("42")), s("42"));
        QCOMPARE(groupCallRoomId(s(" group-42")), s(" group-42"));
    }

    // Joining publishes the joined member list; a member who leaves is reported once, by name.
    void joinAndDepartures()
    {
        CallFixture f;
        f.setMembers({ roomMember("10001", "pub-1"), roomMember("10002", "pub-b") }, 1);
        auto c = f.makeController(s("group-7"), s("七组"));
        QVERIFY(!c->view().canShareScreen);
        await(c->start());
        settle();
        QCOMPARE(c->view().phase, SfuRoomPhase::joined);
        QVERIFY(c->view().canShareScreen);
        QCOMPARE(c->view().members.size(), 3);
        QCOMPARE(c->view().inCallMembers().size(), 2);
        QVERIFY(f.toasts.isEmpty()); // the first joined view reports nobody

        f.setMembers({ roomMember("10001", "pub-1") }, 2);
        await(c->room().refreshRoomState());
        settle();
        QCOMPARE(f.toasts, QStringList { s("group.callMemberLeft(乙)") });
        QCOMPARE(c->view().inCallMembers().size(), 1);

        await(c->hangup());
        await(c->dispose());
        // Nothing after dispose.
        await(c->toggleMicrophone());
        QVERIFY(c->view().microphoneEnabled);
    }

    // The room's leave reply decides the record: only the leave that empties the room, only
    // with somebody else in it, and at most once across hang-up and dispose.
    void recordWrittenOnce_data()
    {
        QTest::addColumn<bool>("announce");
        QTest::addColumn<qint64>("participants");
        QTest::addColumn<bool>("hangUpFirst");
        QTest::addColumn<int>("records");

        QTest::newRow("last of two, hang-up then dispose") << true << qint64(2) << true << 1;
        QTest::newRow("last of two, dispose only") << true << qint64(2) << false << 1;
        QTest::newRow("alone") << true << qint64(1) << true << 0;
        QTest::newRow("not the last") << false << qint64(3) << true << 0;
        QTest::newRow("not the last, dispose only") << false << qint64(3) << false << 0;
    }
    void recordWrittenOnce()
    {
        QFETCH(bool, announce);
        QFETCH(qint64, participants);
        QFETCH(bool, hangUpFirst);
        QFETCH(int, records);
        CallFixture f;
        f.setMembers({ roomMember("10001", "pub-1") }, 1);
        f.api.leaveReply.announce = announce;
        f.api.leaveReply.participants = participants;
        f.api.leaveReply.duration = 65;
        auto c = f.makeController(s("group-7"), s("七组"));
        await(c->start());
        settle();
        if (hangUpFirst) {
            await(c->hangup());
        }
        await(c->dispose());
        await(c->hangup());
        QCOMPARE(f.records.size(), records);
        if (records > 0) {
            QCOMPARE(f.records.first(), (QPair<qint64, qint64>(participants, 65)));
        }
    }

    void toggleMicrophoneFollowsTheRoom()
    {
        CallFixture f;
        f.setMembers({ roomMember("10001", "pub-1") }, 1);
        auto c = f.makeController(s("group-7"), QString());
        await(c->start());
        settle();
        await(c->toggleMicrophone());
        QVERIFY(!c->view().microphoneEnabled);
        QVERIFY(!c->view().members.first().micOn);
        await(c->dispose());
    }

    // The controller goes while its roster is still coming (a call dropped as it started): the
    // roster's answer resumes nothing of it, and no join follows.
    void startEndsWithItsController()
    {
        CallFixture f;
        f.setMembers({ roomMember("10001", "pub-1") }, 1);
        const Gate roster;
        GroupCallControllerDeps deps;
        deps.loadRoster = [roster, list = f.roster] { return rosterAfter(roster, list); };
        auto c = std::make_unique<GroupCallController>(
            s("七组"), f.makeRoom(groupCallRoomId(s("group-7"))), std::move(deps));
        spawn(c->start(), s("[群通话]"));
        settle();
        QVERIFY(f.api.operations().isEmpty());

        c.reset();
        roster.open();
        settle();
        QVERIFY(f.api.operations().isEmpty());
    }

    // Twice the same conversation: one session; another one: the old call leaves and is
    // released before the new one joins; the busy flag follows.
    void hostKeepsOneCall()
    {
        CallFixture f;
        f.setMembers({ roomMember("10001", "pub-1"), roomMember("10002", "pub-b") }, 1);
        bool oneToOne = false;
        GroupCallSessionHost host(
            { [&f](const QString& id, const QString& name) { return f.makeController(id, name); },
                f.clock, [&oneToOne] { return oneToOne; },
                [](QString id) -> QCoro::Task<bool> { co_return id != u"group-404"; }, nullptr });
        QSignalSpy busy(&host, &GroupCallSessionHost::busyChanged);
        QSignalSpy changed(&host, &GroupCallSessionHost::changed);

        GroupCallSession* first = await(host.openPage(s("group-7"), s("七组")));
        QVERIFY(first);
        QVERIFY(host.pageOpen());
        QVERIFY(host.busy());
        QTRY_COMPARE(first->view().phase, SfuRoomPhase::joined);
        QVERIFY(first->joinedAtMs().has_value());
        settle();
        changed.clear();

        // Several changes in one step give one notification.
        host.closePage();
        QVERIFY(!host.pageOpen());
        QCOMPARE(await(host.openPage(s("group-7"), s("七组"))), first);
        QVERIFY(changed.isEmpty());
        settle();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.made, QStringList { s("group-7") });
        QCOMPARE(host.sessionFor(s("group-7")), first);

        // The mends: no group id, or no known group: nothing joins, the call runs on.
        for (const char* id : { "42", "group-", "group-404" }) {
            QCOMPARE(await(host.openPage(s(id), QString())), nullptr);
            QCOMPARE(host.session(), first);
        }

        // Another group: the old room is left before the new one opens its session.
        QPointer<GroupCallSession> old(first);
        const qsizetype before = f.api.calls.size();
        GroupCallSession* second = await(host.openPage(s("group-8"), s("八组")));
        QVERIFY(second);
        QVERIFY(host.pageOpen());
        QCOMPARE(host.sessionFor(s("group-7")), nullptr);
        QCOMPARE(host.session(), second);
        QStringList ops;
        for (qsizetype i = before; i < f.api.calls.size(); ++i) {
            ops << f.api.calls[i].operation;
        }
        QVERIFY(ops.indexOf(s("leave")) >= 0);
        QVERIFY(ops.indexOf(s("leave")) < ops.lastIndexOf(s("session")));
        QCOMPARE(busy.size(), 3); // true, false, true
        QCOMPARE(busy.at(1).at(0).toBool(), false);
        QCOMPARE(busy.at(2).at(0).toBool(), true);
        QTRY_VERIFY(old.isNull());

        // A one-to-one call becoming active ends the group call, page open or not.
        QTRY_COMPARE(second->view().phase, SfuRoomPhase::joined);
        oneToOne = true;
        host.oneToOneChanged();
        QVERIFY(!host.busy());
        QVERIFY(!host.pageOpen());
        QTRY_COMPARE(f.api.callsOf(s("leave")).size(), 2);
    }

    // A session dropped by a one-to-one call is still leaving when the next end comes (a
    // sign-out) or another group's page opens: both wait for that leave to finish, so the
    // sign-out never outruns the room and two rooms are never joined at once.
    void endWaitsForTheLeaveUnderWay_data()
    {
        QTest::addColumn<bool>("nextGroup");
        QTest::newRow("sign-out") << false;
        QTest::newRow("another group") << true;
    }
    void endWaitsForTheLeaveUnderWay()
    {
        QFETCH(bool, nextGroup);
        CallFixture f;
        GroupCallHub hub;
        f.hub = &hub;
        f.setMembers({ roomMember("10001", "pub-1"), roomMember("10002", "pub-b") }, 1);
        bool oneToOne = false;
        GroupCallSessionHost host(
            { [&f](const QString& id, const QString& name) { return f.makeController(id, name); },
                f.clock, [&oneToOne] { return oneToOne; },
                [](QString) -> QCoro::Task<bool> { co_return true; }, &hub });
        GroupCallSession* first = await(host.openPage(s("group-7"), s("七组")));
        QVERIFY(first);
        QTRY_COMPARE(first->view().phase, SfuRoomPhase::joined);
        const QPointer<GroupCallSession> ending(first);

        // The leave hangs at the server while the one-to-one call ends the group call.
        const Gate leave;
        f.api.gates.insert(s("leave"), leave);
        oneToOne = true;
        host.oneToOneChanged();
        oneToOne = false;
        QVERIFY(!host.busy());
        QTRY_COMPARE(f.api.callsOf(s("leave")).size(), 1);
        QCOMPARE(host.endingCount(), 1);

        bool finished = false;
        GroupCallSession* next = nullptr;
        auto then = [&]() -> QCoro::Task<> {
            if (nextGroup) {
                next = co_await host.openPage(s("group-8"), s("八组"));
            } else {
                co_await host.end();
            }
            finished = true;
        };
        QCoro::Task<> running = then();
        settle();
        QVERIFY(!finished);
        QCOMPARE(f.made, QStringList { s("group-7") });
        QVERIFY(ending && !ending->controller().isDisposed());

        f.api.gates.remove(s("leave"));
        leave.open();
        QTRY_VERIFY(finished);
        QCOMPARE(host.endingCount(), 0);
        QVERIFY(ending.isNull() || ending->controller().isDisposed());
        if (nextGroup) {
            QVERIFY(next);
            QCOMPARE(host.session(), next);
            QCOMPARE(f.made, (QStringList { s("group-7"), s("group-8") }));
            qsizetype left = -1;
            qsizetype joined = -1;
            for (qsizetype i = 0; i < f.api.calls.size(); ++i) {
                if (f.api.calls[i].operation == u"leave" && left < 0) {
                    left = i;
                }
                if (f.api.calls[i].operation == u"session") {
                    joined = i;
                }
            }
            QVERIFY(left >= 0 && left < joined);
            await(host.end());
        }
        QVERIFY(!host.session());
        QTRY_VERIFY(ending.isNull());
    }

    // The engine winds down (host, then hub) while a dropped call is still leaving: the leave
    // finishes afterwards and the released controller leaves the gone hub alone.
    void lateLeaveOutlivesTheHub()
    {
        CallFixture f;
        auto hub = std::make_unique<GroupCallHub>();
        f.hub = hub.get();
        f.setMembers({ roomMember("10001", "pub-1") }, 1);
        bool oneToOne = false;
        auto host = std::make_unique<GroupCallSessionHost>(GroupCallSessionHostDeps {
            [&f](const QString& id, const QString& name) { return f.makeController(id, name); },
            f.clock, [&oneToOne] { return oneToOne; },
            [](QString) -> QCoro::Task<bool> { co_return true; }, hub.get() });
        GroupCallSession* session = await(host->openPage(s("group-7"), s("七组")));
        QVERIFY(session);
        QTRY_COMPARE(session->view().phase, SfuRoomPhase::joined);
        QCOMPARE(hub->currentRoom(), &session->controller().room());
        const QPointer<GroupCallSession> ending(session);
        const Gate leave;
        f.api.gates.insert(s("leave"), leave);
        oneToOne = true;
        host->oneToOneChanged();
        QTRY_COMPARE(f.api.callsOf(s("leave")).size(), 1);

        host.reset();
        hub.reset();
        f.hub = nullptr;
        QVERIFY(ending);
        f.api.gates.remove(s("leave"));
        leave.open();
        QTRY_VERIFY(ending.isNull());
    }

    // The engine winds down while a page's opening waits: on the group check, or on the old
    // call's leave before another group's call joins. The page gets none, nothing of the gone
    // host is touched, no call joins, and a leave under way still runs to its finish.
    void hostGoesWhileOpening_data()
    {
        QTest::addColumn<bool>("oldCallLeaving");
        QTest::newRow("group check") << false;
        QTest::newRow("old call leaving") << true;
    }
    void hostGoesWhileOpening()
    {
        QFETCH(bool, oldCallLeaving);
        CallFixture f;
        f.setMembers({ roomMember("10001", "pub-1") }, 1);
        const Gate known;
        auto host = std::make_unique<GroupCallSessionHost>(GroupCallSessionHostDeps {
            [&f](const QString& id, const QString& name) { return f.makeController(id, name); },
            f.clock, [] { return false; }, [known](QString) { return knownAfter(known); },
            nullptr });
        QPointer<GroupCallSession> old;
        const Gate leave;
        if (oldCallLeaving) {
            known.open();
            old = await(host->openPage(s("group-7"), s("七组")));
            QVERIFY(old);
            QTRY_COMPARE(old->view().phase, SfuRoomPhase::joined);
            f.api.gates.insert(s("leave"), leave);
        }

        bool finished = false;
        GroupCallSession* opened = nullptr;
        auto open = [&]() -> QCoro::Task<> {
            opened = co_await host->openPage(s("group-8"), s("八组"));
            finished = true;
        };
        QCoro::Task<> opening = open();
        QTRY_COMPARE(f.api.callsOf(s("leave")).size(), oldCallLeaving ? 1 : 0);
        settle();
        QVERIFY(!finished);

        const qsizetype sessions = f.api.callsOf(s("session")).size();
        host.reset();
        known.open();
        f.api.gates.remove(s("leave"));
        leave.open();
        QTRY_VERIFY(finished);
        QCOMPARE(opened, nullptr);
        QCOMPARE(f.made, oldCallLeaving ? QStringList { s("group-7") } : QStringList());
        QTRY_VERIFY(old.isNull());
        settle();
        QCOMPARE(f.api.callsOf(s("session")).size(), sessions);
    }

    // The hub is the calls' room slot: it holds the running call's room, refreshes it on that
    // room's events and on reconnects, and goes empty when the call ends; a newer call's room
    // is never cleared by the older call.
    void hubHoldsTheRunningRoom()
    {
        CallFixture f;
        GroupCallHub hub;
        f.hub = &hub;
        f.setMembers({ roomMember("10001", "pub-1") }, 1);
        GroupCallSessionHost host(
            { [&f](const QString& id, const QString& name) { return f.makeController(id, name); },
                f.clock, [] { return false; }, [](QString) -> QCoro::Task<bool> { co_return true; },
                &hub });
        GroupCallSession* first = await(host.openPage(s("group-7"), s("七组")));
        QVERIFY(first);
        QTRY_COMPARE(first->view().phase, SfuRoomPhase::joined);
        QCOMPARE(hub.currentRoom(), &first->controller().room());
        QCOMPARE(hub.currentRoomId(), s("7"));
        QCOMPARE(first->memberCount(), 1);

        // Another room's event leaves it alone; its own event brings the new member in.
        settle();
        f.setMembers({ roomMember("10001", "pub-1"), roomMember("10002", "pub-b") }, 2);
        const qsizetype asked = f.api.callsOf(s("roomState")).size();
        await(hub.onRoomChanged(2, s("8")));
        settle();
        QCOMPARE(f.api.callsOf(s("roomState")).size(), asked);
        QCOMPARE(first->memberCount(), 1);
        await(hub.onRoomChanged(2, s("7")));
        QTRY_COMPARE(first->memberCount(), 2);
        // A reconnect refreshes it without an epoch.
        f.setMembers({ roomMember("10001", "pub-1") }, 3);
        await(hub.onReconnected());
        QTRY_COMPARE(first->memberCount(), 1);

        // Another group's call: the hub ends up holding the new room.
        GroupCallSession* second = await(host.openPage(s("group-8"), s("八组")));
        QVERIFY(second);
        QTRY_COMPARE(second->view().phase, SfuRoomPhase::joined);
        settle();
        QCOMPARE(hub.currentRoom(), &second->controller().room());
        QCOMPARE(hub.currentRoomId(), s("8"));

        await(host.end());
        QCOMPARE(hub.currentRoom(), nullptr);
        QCOMPARE(hub.currentRoomId(), QString());
        // Events after the call reach no room.
        settle();
        const qsizetype after = f.api.callsOf(s("roomState")).size();
        await(hub.onRoomChanged(4, s("8")));
        await(hub.onReconnected());
        settle();
        QCOMPARE(f.api.callsOf(s("roomState")).size(), after);
    }

    void elapsedCountsFromTheFirstJoin()
    {
        CallFixture f;
        f.setMembers({ roomMember("10001", "pub-1") }, 1);
        GroupCallSession session(
            f.makeController(s("group-7"), QString()), s("group-7"), QString(), f.clock, nullptr);
        QCOMPARE(session.elapsedMs(), 0);
        await(session.controller().start());
        settle();
        const qint64 at = *session.joinedAtMs();
        f.clock.advance(5000);
        QVERIFY(session.elapsedMs() >= 5000);
        QCOMPARE(*session.joinedAtMs(), at);
        await(session.end());
        QVERIFY(session.controller().isDisposed());
    }
};

VT_TEST_GUILESS_MAIN(TestGroupCallController)
#include "test_group_call_controller.moc"
