// Group-call presence: the "sfuRoom" event table, invitations, the 45 s verification on the
// injected clock, pushes and the id helpers.
#include "await.h"
#include "core/platform/message_notification_presenter.h"
#include "domain/group_call/group_call_hub.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/group_call/group_call_push.h"
#include "hostile_name.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "recording_hub_room.h"
#include "test_main.h"
#include "test_text.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace vt;
using vt::test::ManualClock;

namespace {

using vt::test::s;

using vt::test::obj;

// What the checker answers per room: true, false, none, or a failure.
// `slowEmpty` answers false a second later on the clock.
enum class Answer { alive, empty, unknown, fails, slowEmpty };

struct Checker {
    // Needed only for `slowEmpty`, which sleeps on it. Tests that never use that answer leave it
    // null.
    Clock* clock = nullptr;
    // A room without an entry here counts as alive, so a test lists only the rooms that should
    // answer differently.
    QHash<QString, Answer> answers;
    // Room ids in the order they were asked for, repeats included; tests clear it between rounds.
    QStringList asked;

    // The returned function holds a pointer to this object, not a copy, so answers changed later
    // apply to the next query and this Checker must stay where it is.
    GroupCallPresenceTracker::RoomChecker fn()
    {
        return [this](QString roomId) -> QCoro::Task<std::optional<bool>> {
            // Recorded before the answer is chosen, so a room whose check throws or is still
            // sleeping is listed too.
            asked << roomId;
            switch (answers.value(roomId, Answer::alive)) {
            case Answer::slowEmpty:
                // Suspends until the test moves the manual clock on by 1000 ms, which leaves room
                // to change the tracker's entries in the middle of a check.
                co_await clock->sleep(1000);
                co_return false;
            case Answer::alive:
                co_return true;
            case Answer::empty:
                co_return false;
            case Answer::unknown:
                co_return std::nullopt;
            case Answer::fails:
                // Thrown inside a coroutine, so it reaches the caller when the task is awaited,
                // not when the function is called.
                throw std::runtime_error("boom");
            }
            co_return std::nullopt;
        };
    }
};

using test::RecordingRoom;

// Flattens the entries to one comparable string in list order, so a comparison also checks the
// order. An unknown member count is written "-" to keep it apart from 0: a started call with one
// member gives "group-1|c1|Team|Bob|1|1".
QString describe(const QList<GroupCallLive>& entries)
{
    QStringList parts;
    for (const GroupCallLive& e : entries) {
        parts << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(e.conversationId, e.callId, e.name, e.starter)
                     .arg(e.started ? 1 : 0)
                     .arg(e.members ? QString::number(*e.members) : s("-"));
    }
    return parts.join(u';');
}

} // namespace

// Each slot builds its own clock, checker and tracker or hub, so no state passes from one test to
// the next. A slot ending in `_data` supplies the rows for the slot of the same name without that
// ending.
class TestGroupCallPresence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ids_data()
    {
        // The input is a room id as it might arrive: bare, already prefixed, or padded with
        // blanks.
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<QString>("roomBack");
        QTest::newRow("bare") << s("7") << s("group-7") << s("7");
        QTest::newRow("prefixed") << s("group-7") << s("group-7") << s("7");
        QTest::newRow("blanks") << s("  7 ") << s("group-7") << s("7");
        QTest::newRow("prefixed blanks") << s(" group-7\t") << s("group-7") << s("7");
        // Blanks alone give an empty conversation id, not a bare "group-" prefix.
        QTest::newRow("empty") << s("  ") << s("") << s("");
    }
    void ids()
    {
        QFETCH(QString, room);
        QFETCH(QString, conversation);
        QFETCH(QString, roomBack);
        QCOMPARE(groupConversationIdOfRoom(room), conversation);
        QCOMPARE(groupRoomIdOfConversation(room), roomBack);
        // The way back must also bear padding. In the "empty" row this passes two blanks and still
        // expects an empty room id.
        QCOMPARE(groupRoomIdOfConversation(s(" ") + conversation + s(" ")), roomBack);
    }

    // Sequences of "sfuRoom" events and the entries they leave, in order.
    void eventTable_data()
    {
        QTest::addColumn<QStringList>("events");
        // The conversation the user is in a call with, in the prefixed form "group-1", while the
        // events carry the bare room id "1".
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("entries");
        // How often `changed` is expected. It follows the events that were acted on, not the
        // visible differences between entries.
        QTest::addColumn<int>("changes");
        const auto row = [](const char* name, QStringList events, const char* current,
                             const char* entries, int changes) {
            QTest::newRow(name) << events << s(current) << s(entries) << changes;
        };
        row("started",
            { s(R"({"room_id":"1","live":true,"call_id":"c1","started":true,"name":"Team",
                   "starter":"Bob","members":1,"epoch":3})") },
            "", "group-1|c1|Team|Bob|1|1", 1);
        // Room id, `live` and `started` are read from numbers and strings as well as from JSON
        // booleans. Fields left out keep their value, and a count of -1 is no count, so 3 stays.
        // That last event alters nothing visible but is still signalled, hence 3 changes.
        row("changed keeps started, name, count",
            { s(R"({"room_id":1,"live":1,"call_id":"c1","started":"true","name":"Team",
                   "starter":"Bob","members":1})"),
                s(R"({"room_id":"1","live":"TRUE ","call_id":"c1","members":3})"),
                s(R"({"room_id":"1","live":"1","call_id":"c1","members":-1})") },
            "", "group-1|c1|Team|Bob|1|3", 3);
        // `started` and the member count belong to one call, so going from c1 to c2 turns 1 into 0
        // and 2 into "-". The names describe the group and outlast the call id.
        row("new call id resets started and count, keeps names",
            { s(R"({"room_id":"1","live":true,"call_id":"c1","started":true,"name":"Team",
                   "starter":"Bob","members":2})"),
                s(R"({"room_id":"1","live":true,"call_id":"c2"})") },
            "", "group-1|c2|Team|Bob|0|-", 2);
        // One signal for the entry appearing and one for it going.
        row("ended",
            { s(R"({"room_id":"1","live":true,"call_id":"c1","members":2})"),
                s(R"({"room_id":"1","live":false})") },
            "", "", 2);
        row("ended without an entry tells nobody", { s(R"({"room_id":"1","live":"false"})") }, "",
            "", 0);
        // A `live` that is "yes", absent or null is not taken as an end, and a blank or absent
        // room id names no conversation; none of the five events signals.
        row("unreadable live or no room is ignored",
            { s(R"({"room_id":"1","live":"yes"})"), s(R"({"room_id":"1"})"),
                s(R"({"room_id":" ","live":true})"), s(R"({"live":true})"),
                s(R"({"room_id":"1","live":null})") },
            "", "", 0);
        // Both events of room 1 fall in the current conversation and leave no trace; the single
        // change is room 2.
        row("own call is never an entry",
            { s(R"({"room_id":"1","live":true,"call_id":"c1","started":true})"),
                s(R"({"room_id":"2","live":true,"call_id":"c2"})"),
                s(R"({"room_id":"1","live":false})") },
            "group-1", "group-2|c2|||0|-", 1);
        // The update with 4 members leaves group-1 in first place. Group-2 ends and comes back as
        // call d, so it loses its place and goes behind group-3. Four arrivals, one update and one
        // end make the 6 changes.
        row("order of first announcement",
            { s(R"({"room_id":"1","live":true,"call_id":"a"})"),
                s(R"({"room_id":"2","live":true,"call_id":"b"})"),
                s(R"({"room_id":"1","live":true,"call_id":"a","members":4})"),
                s(R"({"room_id":"3","live":true,"call_id":"c"})"), s(R"({"room_id":"2","live":0})"),
                s(R"({"room_id":"2","live":true,"call_id":"d"})") },
            "", "group-1|a|||0|4;group-3|c|||0|-;group-2|d|||0|-", 6);
    }
    void eventTable()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, current);
        QFETCH(QString, entries);
        QFETCH(int, changes);
        ManualClock clock;
        Checker checker;
        GroupCallPresenceTracker tracker(checker.fn(), clock);
        // Connected before the first event so that no signal is missed.
        QSignalSpy changed(&tracker, &GroupCallPresenceTracker::changed);
        for (const QString& e : events) {
            tracker.onRoomEvent(obj(e.toUtf8().constData()), current);
        }
        QCOMPARE(describe(tracker.entries()), entries);
        QCOMPARE(changed.count(), changes);
        // The verification timer runs exactly as long as there is something to verify. The clock
        // never moves in this test, so the checker is not asked.
        QCOMPARE(tracker.verifying(), !tracker.entries().isEmpty());
    }

    // Invitations: the newest not dismissed; a joined call is never offered again.
    void invitations()
    {
        ManualClock clock;
        Checker checker;
        GroupCallPresenceTracker tracker(checker.fn(), clock);
        QSignalSpy changed(&tracker, &GroupCallPresenceTracker::changed);
        QVERIFY(!tracker.pendingInvite());
        tracker.onRoomEvent(
            obj(R"({"room_id":"1","live":true,"call_id":"c1","started":true})"), {});
        tracker.onRoomEvent(
            obj(R"({"room_id":"2","live":true,"call_id":"c2","started":true})"), {});
        // c3 was not announced as started, so it becomes an entry but no invitation, and c2 stays
        // the newest.
        tracker.onRoomEvent(obj(R"({"room_id":"3","live":true,"call_id":"c3"})"), {});
        QCOMPARE(tracker.pendingInvite()->callId, s("c2"));
        // An update keeps the older place.
        tracker.onRoomEvent(obj(R"({"room_id":"1","live":true,"call_id":"c1","members":2})"), {});
        QCOMPARE(tracker.pendingInvite()->callId, s("c2"));
        changed.clear();
        tracker.dismiss(*tracker.pendingInvite());
        QCOMPARE(changed.count(), 1);
        // A dismissal hides the invitation only: the entry is still found by its conversation.
        tracker.dismiss(*tracker.liveIn(s("group-2")));
        QCOMPARE(changed.count(), 1); // already dismissed: nobody told
        // With c2 dismissed the offer falls back to the older c1.
        QCOMPARE(tracker.pendingInvite()->callId, s("c1"));
        // A new call in the dismissed group is offered.
        tracker.onRoomEvent(obj(R"({"room_id":"2","live":true,"call_id":"c4","started":1})"), {});
        QCOMPARE(tracker.pendingInvite()->callId, s("c4"));

        // Joined: the entry goes, and the same call coming back is no invitation.
        changed.clear();
        // Takes the conversation id, unlike the events, which carry the room id.
        tracker.onJoinedRoom(s("group-2"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!tracker.liveIn(s("group-2")));
        tracker.onRoomEvent(obj(R"({"room_id":"2","live":true,"call_id":"c4","started":1})"), {});
        QVERIFY(tracker.liveIn(s("group-2")));
        // c4 is live and started again, but having been joined it is passed over in favour of c1.
        QCOMPARE(tracker.pendingInvite()->callId, s("c1"));
        tracker.onJoinedRoom(s("group-9")); // no entry: still told
        // Counted since the clear: joining group-2, the returning c4, and joining group-9.
        QCOMPARE(changed.count(), 3);

        // Without a call id the key is the conversation: one dismissal covers its later calls.
        tracker.onRoomEvent(obj(R"({"room_id":"5","live":true,"started":true})"), {});
        QCOMPARE(tracker.pendingInvite()->inviteKey(), s("group-5"));
        tracker.dismiss(*tracker.pendingInvite());
        tracker.onRoomEvent(obj(R"({"room_id":"5","live":false})"), {});
        tracker.onRoomEvent(obj(R"({"room_id":"5","live":true,"started":true})"), {});
        // Group-5 ended and started anew, yet its key is still the dismissed "group-5", so c1 is
        // offered.
        QCOMPARE(tracker.pendingInvite()->callId, s("c1"));

        // Sign-out forgets it all, once.
        changed.clear();
        tracker.reset();
        QCOMPARE(changed.count(), 1);
        QVERIFY(tracker.entries().isEmpty());
        // c2 was dismissed above; the reset drops the dismissals along with the entries.
        QVERIFY(!tracker.isDismissed(s("c2")));
        QVERIFY(!tracker.verifying());
        tracker.reset();
        // With nothing left to forget, a second reset does not signal.
        QCOMPARE(changed.count(), 1);
    }

    // The verification runs every 45 s while there are entries and drops the rooms the
    // checker finds empty; failures and unknown answers keep them.
    void verification()
    {
        ManualClock clock;
        Checker checker;
        // Set for the `slowEmpty` answer in the last part of this test.
        checker.clock = &clock;
        GroupCallPresenceTracker tracker(checker.fn(), clock);
        QSignalSpy changed(&tracker, &GroupCallPresenceTracker::changed);
        vt::test::LogCapture log;
        QCOMPARE(clock.activeTimers(), 0);
        tracker.onRoomEvent(obj(R"({"room_id":"1","live":true,"call_id":"a"})"), {});
        // Puts the later rooms well inside the first period, to show that they do not restart it.
        clock.advance(30'000);
        for (const char* room : { "2", "3", "4" }) {
            tracker.onRoomEvent(QJsonObject { { s("room_id"), s(room) }, { s("live"), true } }, {});
        }
        // One shared timer serves the four entries.
        QCOMPARE(clock.activeTimers(), 1);
        // Room 4 is not listed, so it answers alive.
        checker.answers
            = { { s("1"), Answer::unknown }, { s("2"), Answer::empty }, { s("3"), Answer::fails } };
        // The period counts from the first entry.
        clock.advance(14'999);
        QVERIFY(checker.asked.isEmpty());
        changed.clear();
        clock.advance(1);
        // The millisecond that completes 45 s starts the round. The wait lets the asynchronous
        // checks run, and room 4 being asked shows that the failure of room 3 did not end the
        // round.
        QTRY_COMPARE(checker.asked, QStringList({ s("1"), s("2"), s("3"), s("4") }));
        // Only group-2, the one with a definite "empty", is gone; unknown, failed and alive rooms
        // keep their entries and their order.
        QCOMPARE(describe(tracker.entries()), s("group-1|a|||0|-;group-3||||0|-;group-4||||0|-"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(log.count(s("[群通话] 回查房间失败（保持原状）：boom")), 1);

        // The next tick, 45 s later; the last entry gone stops the timer.
        checker.asked.clear();
        checker.answers
            = { { s("1"), Answer::empty }, { s("3"), Answer::empty }, { s("4"), Answer::empty } };
        clock.advance(45'000);
        // Three rooms now, since group-2 was dropped in the first round.
        QTRY_COMPARE(checker.asked.size(), 3);
        QVERIFY(tracker.entries().isEmpty());
        QVERIFY(!tracker.verifying());
        QCOMPARE(clock.activeTimers(), 0);
        checker.asked.clear();
        // Two full periods without entries, and nobody is asked.
        clock.advance(90'000);
        QVERIFY(checker.asked.isEmpty());

        // An entry replaced while its room is checked goes by conversation.
        tracker.onRoomEvent(obj(R"({"room_id":"1","live":true,"call_id":"x"})"), {});
        checker.answers = { { s("1"), Answer::slowEmpty } };
        // Started by hand and kept unawaited: the check of room 1 is asleep on the clock while the
        // next event replaces call x with y.
        auto round = tracker.verify();
        tracker.onRoomEvent(obj(R"({"room_id":"1","live":true,"call_id":"y"})"), {});
        QCOMPARE(tracker.liveIn(s("group-1"))->callId, s("y"));
        // Wakes the sleeping check. One second is far below 45 s, so the periodic round does not
        // join in.
        clock.advance(1000);
        vt::test::await(std::move(round));
        // The check began while x was the call, but its answer is about the room, so y is removed
        // as well.
        QVERIFY(!tracker.liveIn(s("group-1")));
    }

    // The hub refreshes only its own room; a failed refresh is logged and goes no further.
    void hub()
    {
        GroupCallHub hub;
        // Without a room both notifications simply complete.
        vt::test::await(hub.onRoomChanged(5, s("1")));
        vt::test::await(hub.onReconnected());
        RecordingRoom room(s("1"));
        hub.setRoom(&room);
        QCOMPARE(hub.currentRoomId(), s("1"));
        vt::test::await(hub.onRoomChanged(5, s("2")));
        vt::test::await(hub.onRoomChanged(5, s("1")));
        vt::test::await(hub.onRoomChanged(std::nullopt, s("1")));
        vt::test::await(hub.onReconnected());
        // The change in room 2 left no refresh. The 5 is handed on from the first matching event;
        // the two empty values come from the event without a number and from the reconnect.
        QCOMPARE(room.refreshes, (QList<std::optional<qint64>> { 5, std::nullopt, std::nullopt }));
        vt::test::LogCapture log;
        room.fail = true;
        // The await itself must not throw: the room's error ends in the log line checked next.
        vt::test::await(hub.onRoomChanged(6, s("1")));
        QCOMPARE(log.count(s("[群通话] 推送对账失败（忽略，回查会补）：snapshot failed")), 1);
        RecordingRoom other(s("2"));
        // Clearing compares the room by identity, so one that is no longer current cannot detach
        // the room that is.
        hub.clearRoom(&other);
        QCOMPARE(hub.room(), &room);
        hub.clearRoom(&room);
        QCOMPARE(hub.room(), nullptr);
    }

    // The text form adds the "刚开" mark and the group's name only when they apply; the member count
    // is absent from it but does take part in equality.
    void liveText()
    {
        GroupCallLive live { s("group-1"), s("1"), s("c1"), s("Team"), s("Bob"), true, 3 };
        QCOMPARE(live.toString(), s("GroupCallLive(group-1, call=c1, live=1, 刚开 Team)"));
        GroupCallLive other = live;
        QCOMPARE(qHash(other), qHash(live));
        other.members = std::nullopt;
        QVERIFY(other != live);
        other = live;
        other.started = false;
        other.name.clear();
        QCOMPARE(other.toString(), s("GroupCallLive(group-1, call=c1, live=1)"));
    }

    // Where each value of an invitation comes from: the frame first, the push data after.
    void pushes_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected"); // conversation|group|caller|call
        const auto row = [](const char* name, const char* payload, const char* expected) {
            QTest::newRow(name) << s(payload) << s(expected);
        };
        // The frame's values win over those of the push data, blanks around them are trimmed, and
        // `displayName` goes before `realname`.
        row("frame wins",
            R"({"type":"group_call","toContactId":" group-1 ","id":"m1","sendTime":1000,
                "fromUser":{"displayName":" Bob ","realname":"Robert"},
                "extends":{"event":"groupCalling","call_id":"c1","name":" Team "}})",
            "group-1|Team|Bob|c1");
        // Without a `call_id` in `extends` the frame's own id m1 is used before the push's p1.
        // Conversation and group name, missing in the frame, come from the push data.
        row("frame id before push id",
            R"({"type":"group_call","id":"m1","fromUser":{"realname":"Robert"},
                "extends":{"event":"groupCalling"}})",
            "group-9|Push title|Robert|m1");
        // A `displayName` that is present but empty counts as an answer and stops the fallback; in
        // the next row null counts as absent, so Robert is used.
        row("empty display name stays empty",
            R"({"type":"group_call","fromUser":{"displayName":"","realname":"Robert"},
                "extends":{"event":"groupCalling"}})",
            "group-9|Push title||p1");
        row("null display name falls back",
            R"({"type":"group_call","fromUser":{"displayName":null,"realname":"Robert"}})",
            "group-9|Push title|Robert|p1");
        // A payload that gives no JSON object does not reject the push: the push data fills what
        // it can, and the caller stays empty because it has no field for one.
        row("not json", "{oops", "group-9|Push title||p1");
        row("not an object", "[1,2]", "group-9|Push title||p1");
        row("empty", "", "group-9|Push title||p1");
    }
    void pushes()
    {
        QFETCH(QString, payload);
        QFETCH(QString, expected);
        // The same push data serves all rows, with blanks around some values to show that they are
        // trimmed.
        const GroupCallPushData data { { s("type"), s("group_call") },
            { s("event"), s("groupCalling") }, { s("payload"), payload },
            { s("contact_id"), s(" group-9 ") }, { s("title"), s("Push title ") },
            { s("call_id"), s(" p1 ") } };
        QVERIFY(isGroupCallRingPush(data));
        QVERIFY(!isGroupCallEndPush(data));
        // Reads the push data alone, so it is p1 even in rows where the invitation takes its call
        // id from the frame.
        QCOMPARE(groupCallPushIdOf(data), s("p1"));
        const std::optional<GroupCallPush> push = groupCallFromPush(data);
        // Leaves the test on failure, which protects the dereferences below.
        QVERIFY(push);
        QCOMPARE(
            QStringList({ push->conversationId, push->groupName, push->callerName, push->callId })
                .join(u'|'),
            expected);
        // The payload is kept character for character, even when it could not be parsed.
        QCOMPARE(push->payload, payload);
    }

    // The group's and the caller's names, chosen by others, reach the notification as every
    // screen shows them: no direction override, cut short.
    void pushNamesAreShownByTheRule()
    {
        const QJsonObject frame {
            { s("type"), s("group_call") },
            { s("toContactId"), s("group-3") },
            { s("fromUser"), QJsonObject { { s("displayName"), vt::test::hostileName() } } },
            { s("extends"),
                QJsonObject { { s("event"), s("groupCalling") }, { s("call_id"), s("c3") },
                    { s("name"), vt::test::hostileName() } } },
        };
        const QString shown = vt::test::hostileNameShown();
        const std::optional<GroupCallPush> push = groupCallFromSignal(frame);
        QVERIFY(push);
        QCOMPARE(push->groupName, shown);
        QCOMPARE(push->callerName, shown);
        // Stands in for the translation lookup: ignores the key and returns the default text.
        const auto fallback = [](const QString&, const QString& text) { return text; };
        // The caller's name is shortened before the sentence is put behind it, so the invitation
        // text survives however long the name was.
        QCOMPARE(push->toNotification(fallback),
            (MessageNotification { s("group-3"), shown, shown + s(" 邀请你加入群语音") }));

        // The push's own title when the frame names no group.
        const GroupCallPushData data { { s("type"), s("group_call") },
            { s("event"), s("groupCalling") }, { s("contact_id"), s("group-9") },
            { s("title"), vt::test::hostileName() } };
        // This push has no payload at all, so its title becomes the group name and must pass the
        // same rule.
        const std::optional<GroupCallPush> bare = groupCallFromPush(data);
        QVERIFY(bare);
        QCOMPARE(bare->groupName, shown);
    }

    void pushPredicatesAndFreshness()
    {
        GroupCallPushData ended { { s("type"), s("group_call") },
            { s("event"), s("groupCallEnded") }, { s("call_id"), s("c1") } };
        QVERIFY(isGroupCallEndPush(ended));
        QVERIFY(!isGroupCallRingPush(ended));
        // An end push is a group-call push as well, but it yields no invitation.
        QVERIFY(!groupCallFromPush(ended));
        // The event alone is not enough; the type has to match too.
        QVERIFY(
            !groupCallFromPush({ { s("type"), s("webrtc") }, { s("event"), s("groupCalling") } }));

        // From a websocket frame.
        QVERIFY(!groupCallFromSignal(std::nullopt));
        // And the other way round: the right type with an unknown event.
        QVERIFY(!groupCallFromSignal(obj(R"({"type":"group_call","extends":{"event":"x"}})")));
        const QJsonObject frame = obj(R"({"type":"group_call","toContactId":"group-3",
            "sendTime":1700000000000,"fromUser":{"displayName":"Bob"},
            "extends":{"event":"groupCalling","call_id":"c3","name":"Ops"}})");
        const std::optional<GroupCallPush> push = groupCallFromSignal(frame);
        QVERIFY(push);
        QCOMPARE(push->conversationId, s("group-3"));
        // Compared as parsed JSON because serialising the frame again need not keep its key order
        // or spacing.
        QCOMPARE(QJsonDocument::fromJson(push->payload.toUtf8()).object(), frame);
        const QDateTime sent = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
        QVERIFY(push->sentAt);
        QCOMPARE(*push->sentAt, sent);
        // The limit is inclusive: 120 s after sending is fresh, 120,001 ms is not. A send time 30
        // s ahead of the local clock is accepted as well.
        QVERIFY(push->isFresh(sent.addSecs(120)));
        QVERIFY(!push->isFresh(sent.addMSecs(120'001)));
        QVERIFY(push->isFresh(sent.addSecs(-30)));
        GroupCallPush unknown = *push;
        unknown.sentAt.reset();
        // Without a send time the age cannot be judged, and the invitation counts as fresh even a
        // year on.
        QVERIFY(unknown.isFresh(sent.addYears(1)));

        // The notification: the group's name and the caller, or the fallbacks.
        const auto fallback = [](const QString&, const QString& text) { return text; };
        const MessageNotification n = push->toNotification(fallback);
        QCOMPARE(n, (MessageNotification { s("group-3"), s("Ops"), s("Bob 邀请你加入群语音") }));
        // Names emptied on the copy only; `push` still holds Ops and Bob.
        unknown.groupName.clear();
        unknown.callerName.clear();
        // With no group name the title becomes the general one, and with no caller the body drops
        // the name and the space after it.
        QCOMPARE(unknown.toNotification(fallback),
            (MessageNotification { s("group-3"), s("群语音通话"), s("邀请你加入群语音") }));
        // Returns the key instead of the text, which shows that the body is looked up by key and
        // not fixed to the default wording.
        const auto english
            = [](const QString& key, const QString&) { return s("<") + key + s(">"); };
        QCOMPARE(unknown.toNotification(english).body, s("<group.pushRing>"));
    }
};

VT_TEST_GUILESS_MAIN(TestGroupCallPresence)
#include "test_group_call_presence.moc"
