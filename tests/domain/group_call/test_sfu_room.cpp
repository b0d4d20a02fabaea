// The room engine on stand-ins: join, publish and leave; the wanted-set diff, retries and
// rebuilds; the heartbeat, the polls, the active speaker and frozen shares; screen sharing.
// Every timer runs on the injected clock.
#include "await.h"
#include "core/net/api_exception.h"
#include "domain/group_call/sfu_room.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "sfu_room_fakes.h"
#include "test_main.h"
#include "test_text.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

SfuRoomMember member(
    const char* user, const char* session, QStringList tracks = {}, bool muted = false)
{
    return { s(user), s(session), std::move(tracks), muted };
}

SfuRoomState roomOf(QList<SfuRoomMember> members, qint64 epoch)
{
    SfuRoomState state;
    state.members = std::move(members);
    state.epoch = epoch;
    return state;
}

const QStringList kMic { QStringLiteral("mic") };

// One room with its stand-ins; the signed-in user is 10001.
struct RoomFixture {
    ManualClock clock;
    FakeSfuApi api { clock };
    FakeLocalMedia media;
    std::shared_ptr<FakePeerConnection::Shared> pcs
        = std::make_shared<FakePeerConnection::Shared>();
    QList<SfuRoomView> views;
    QList<SfuIncomingMedia> incoming;
    QList<SfuIncomingMedia> dropped;
    int signInAsks = 0;
    std::unique_ptr<SfuRoom> room;

    explicit RoomFixture(const char* self = "10001")
    {
        SfuRoomDeps deps { api,
            [this] {
                auto pc = std::make_unique<FakePeerConnection>(pcs, int(pcs->made.size()));
                pcs->made << pc.get();
                return std::unique_ptr<SfuPeerConnection>(std::move(pc));
            },
            media, clock, s(self), [this](const SfuFailure&) { ++signInAsks; } };
        room = std::make_unique<SfuRoom>(deps, s("7"));
        QObject::connect(room.get(), &SfuRoom::viewChanged, room.get(),
            [this](const SfuRoomView& v) { views << v; });
        QObject::connect(room.get(), &SfuRoom::incomingMedia, room.get(),
            [this](const SfuIncomingMedia& m) { incoming << m; });
        QObject::connect(room.get(), &SfuRoom::droppedMedia, room.get(),
            [this](const SfuIncomingMedia& m) { dropped << m; });
    }
    ~RoomFixture()
    {
        if (!room || room->isDisposed()) {
            return;
        }
        // Whatever still waits (a gate, a step on the clock) is let through.
        bool done = false;
        [](SfuRoom* r, bool& d) -> QCoro::Task<> {
            co_await r->dispose();
            d = true;
        }(room.get(), done);
        for (int i = 0; i < 600 && !done; ++i) {
            for (const Gate& gate : std::as_const(api.gates)) {
                gate.open();
            }
            if (pcs->connectGate) {
                pcs->connectGate->open();
            }
            clock.advance(1000);
        }
        QVERIFY(done);
    }
    RoomFixture(const RoomFixture&) = delete;
    RoomFixture& operator=(const RoomFixture&) = delete;

    // The phases the views went through, repeats folded.
    [[nodiscard]] QList<SfuRoomPhase> phases() const
    {
        QList<SfuRoomPhase> out;
        for (const SfuRoomView& v : views) {
            if (out.isEmpty() || out.last() != v.phase) {
                out << v.phase;
            }
        }
        return out;
    }
    [[nodiscard]] bool traced(const QString& prefix) const
    {
        for (const SfuTraceEntry& e : room->trace().entries()) {
            if (e.text.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }
    // Lets queued steps (the session queues hand over through the event loop) run.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
        }
    }
    void join()
    {
        vt::test::await(room->join());
        settle();
    }
    // The subscribe and close requests after call `from`, as "subscribe pub-b/mic" and
    // "close 100".
    [[nodiscard]] QStringList exchangesSince(qsizetype from) const
    {
        QStringList out;
        for (qsizetype i = from; i < api.calls.size(); ++i) {
            const auto& c = api.calls[i];
            if (c.operation == u"subscribe" || c.operation == u"close") {
                out << c.operation + QLatin1Char(' ') + c.items.join(QLatin1Char(','));
            }
        }
        return out;
    }
};

SfuFailure gone(const char* operation)
{
    return { SfuFailureKind::sessionGone, s("会话不存在"), SfuFailure::kSessionGoneCode,
        s(operation) };
}

} // namespace

class TestSfuRoom : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<SfuRoomView>();
        qRegisterMetaType<SfuIncomingMedia>();
    }

    // join: joining, then joined while the microphone publish is still under way, then the
    // publish lands and the flag clears; the other member's microphone is subscribed.
    void joinShowsPendingMicrophone()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", ""), member("10002", "pub-b", kMic) }, 3);
        f.api.gates.insert(s("publish"), Gate());
        QCoro::Task<> joining = f.room->join();
        f.settle();
        QCOMPARE(f.room->view().phase, SfuRoomPhase::joined);
        QVERIFY(f.room->view().micPublishPending);
        QVERIFY(!f.room->view().micPublished);
        QCOMPARE(f.room->view().epoch, 3);
        QCOMPARE(f.room->view().participants.size(), 2);
        QVERIFY(f.room->view().participants[0].isMe);
        QVERIFY(f.room->view().participants[1].micOn);

        // The server lists my microphone once the publish has landed.
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic) }, 4);
        f.api.gates.value(s("publish")).open();
        vt::test::await(std::move(joining));
        f.settle();
        QCOMPARE(f.phases(), (QList<SfuRoomPhase> { SfuRoomPhase::joining, SfuRoomPhase::joined }));
        QVERIFY(!f.room->view().micPublishPending);
        QVERIFY(f.room->view().micPublished);
        QVERIFY(f.views.first().roomId == s("7"));

        const auto sessions = f.api.callsOf(s("session"));
        QCOMPARE(sessions.size(), 2);
        QCOMPARE(sessions[0].sessionId, s("publish"));
        QCOMPARE(sessions[1].sessionId, s("receive"));
        QCOMPARE(f.api.callsOf(s("publish")).value(0).items, QStringList { s("mic@0") });
        QCOMPARE(f.api.callsOf(s("subscribe")).value(0).items, QStringList { s("pub-b/mic") });
        QCOMPARE(f.api.callsOf(s("subscribe")).value(0).sessionId, s("rec-1"));
        QVERIFY(f.traced(s("发布落地")));
        QVERIFY(f.traced(s("发布 1 条：mic→0（上游接受了 mic 条）")));

        // The subscribed track arrives and is attributed to its publisher.
        f.pcs->made[1]->deliver(s("100"), s("audio"));
        f.pcs->made[0]->deliver(s("100"), s("audio")); // the publish side's: never delivered
        f.pcs->made[1]->deliver(s("999"), s("audio")); // nobody's mid: dropped
        QCOMPARE(f.incoming.size(), 1);
        QCOMPARE(f.incoming[0].userId, s("10002"));
        QCOMPARE(f.incoming[0].trackName, s("mic"));
        QCOMPARE(f.incoming[0].streamId, s("stream-100"));
    }

    void joinFails_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("publishSessions");
        QTest::newRow("no session id") << s("empty-session") << s("服务端没有返回会话 id") << 1;
        QTest::newRow("no track accepted")
            << s("refused") << s("上游没有接受任何一个 track（mic），别人听不到/看不到我") << 1;
        QTest::newRow("microphone") << s("microphone") << s("麦克风被占用") << 0;
        // ICE never connects: the publish is done once more on a new session, which fails too.
        QTest::newRow("never connects")
            << s("no-ice") << s("发布后 ICE 没能连通（可能要走 TURN）") << 2;
    }
    void joinFails()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, error);
        QFETCH(int, publishSessions);
        RoomFixture f;
        if (trouble == u"empty-session") {
            f.api.sessionIds = { QString() };
        } else if (trouble == u"refused") {
            SfuExchangeResult reply;
            reply.answerSdp = s("answer");
            reply.tracks.append({ s("mic"), s("0"), s("not_found"), s("没有这个房间") });
            f.api.publishReplies = { reply };
        } else if (trouble == u"microphone") {
            f.media.micFailure = s("麦克风被占用");
        } else {
            f.pcs->connects = false;
        }
        bool failed = false;
        QString message;
        try {
            vt::test::await(f.room->join());
        } catch (const std::exception& e) {
            failed = true;
            message = QString::fromUtf8(e.what());
        }
        f.settle();
        QVERIFY(failed);
        QVERIFY2(message.contains(error), qPrintable(message));
        QCOMPARE(f.room->view().phase, SfuRoomPhase::failed);
        QCOMPARE(f.room->view().error, error);
        QVERIFY(!f.room->view().micPublishPending);
        int publishSessionsMade = 0;
        for (const auto& c : f.api.callsOf(s("session"))) {
            publishSessionsMade += c.sessionId == u"publish" ? 1 : 0;
        }
        QCOMPARE(publishSessionsMade, publishSessions);
        if (trouble == u"refused") {
            QVERIFY(f.traced(s("track mic 发布失败：not_found 没有这个房间")));
        }
    }

    // A failed first snapshot does not fail join; a publish reply carrying an offer is
    // answered once.
    void joinSurvivesSnapshotAndAnswersOffer()
    {
        RoomFixture f;
        // The first goes to the reconcile after the microphone publish, the second to join's
        // own first snapshot.
        for (int i = 0; i < 2; ++i) {
            f.api.failures[s("roomState")].push_back(
                { SfuFailureKind::unknownOutcome, s("超时"), std::nullopt, s("roomState") });
        }
        SfuExchangeResult reply;
        reply.offerSdp = s("sfu-offer");
        f.api.publishReplies = { reply };
        f.join();
        QCOMPARE(f.room->view().phase, SfuRoomPhase::joined);
        QVERIFY(f.traced(s("主动对账失败（忽略）：")));
        QVERIFY(f.traced(s("拉快照失败（忽略）：")));
        const auto renegotiations = f.api.callsOf(s("renegotiate"));
        QCOMPARE(renegotiations.size(), 1);
        QCOMPARE(renegotiations[0].sessionId, s("pub-1"));
        QCOMPARE(renegotiations[0].items, QStringList { s("local-answer") });
        QVERIFY(f.traced(s("publish：SFU 回的是 offer，已作答并交回")));
    }

    // The receive session is gone (4002) during a reconcile: rebuilding, a new receive
    // session, joined again, and the same reconcile done once more on it.
    void receiveSessionGoneDuringReconcile()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic) }, 1);
        f.join();
        QCOMPARE(f.room->diagnostics().receiveSession, s("rec-1"));
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic),
                                 member("10003", "pub-c", kMic) },
            2);
        f.api.failures[s("subscribe")].push_back(gone("subscribe"));
        f.views.clear();
        vt::test::await(f.room->refreshRoomState());
        f.settle();
        // The snapshot's view, then the rebuild.
        QCOMPARE(f.phases(),
            (QList<SfuRoomPhase> {
                SfuRoomPhase::joined, SfuRoomPhase::rebuilding, SfuRoomPhase::joined }));
        const auto subscribes = f.api.callsOf(s("subscribe"));
        QCOMPARE(subscribes.size(), 3);
        QCOMPARE(subscribes[1].sessionId, s("rec-1"));
        QCOMPARE(subscribes[1].items, QStringList { s("pub-c/mic") });
        // The new session starts empty: everything the snapshot wants is subscribed again.
        QCOMPARE(subscribes[2].sessionId, s("rec-2"));
        QCOMPARE(subscribes[2].items, (QStringList { s("pub-b/mic"), s("pub-c/mic") }));
        QVERIFY(f.traced(s("reconcile 失败：subscribe（会话不存在）→ 重建接收会话")));
        QVERIFY(f.traced(s("重建接收会话（旧 rec-1）")));
        const auto leaves = f.api.callsOf(s("leave"));
        QCOMPARE(leaves.size(), 1);
        QCOMPARE(leaves[0].items, QStringList { s("rec-1") });
        QVERIFY(!leaves[0].force);
        const SfuRoomDiagnostics d = f.room->diagnostics();
        QCOMPARE(d.receiveSession, s("rec-2"));
        QCOMPARE(d.subscriptions.size(), 2);
        QCOMPARE(f.room->trace().counts().rebuilds, 1);
    }

    // A connection that stops reaching the server is rebuilt on a new session: the receive
    // side subscribes everyone again and the room stays joined; the publish side, when no new
    // session can be made (the server is down), leaves the room failed with the reason.
    void lostConnectionRebuildsItsSide()
    {
        // The connection that took a step ("offer" for the receive side, "prepare" for the
        // publish side).
        const auto connectionThat = [](const RoomFixture& f, const QString& step) {
            for (FakePeerConnection* pc : std::as_const(f.pcs->made)) {
                const QString prefix = QString::number(f.pcs->made.indexOf(pc)) + u':' + step;
                for (const QString& line : std::as_const(f.pcs->log)) {
                    if (line.startsWith(prefix)) {
                        return pc;
                    }
                }
            }
            return static_cast<FakePeerConnection*>(nullptr);
        };
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic) }, 1);
        f.join();
        QCOMPARE(f.room->diagnostics().receiveSession, s("rec-1"));
        FakePeerConnection* receive = connectionThat(f, s("offer"));
        QVERIFY(receive);
        f.views.clear();
        receive->fail();
        QTRY_COMPARE(f.room->diagnostics().receiveSession, s("rec-2"));
        f.settle();
        QCOMPARE(f.room->view().phase, SfuRoomPhase::joined);
        QVERIFY(f.phases().contains(SfuRoomPhase::rebuilding));
        QCOMPARE(f.api.callsOf(s("subscribe")).last().sessionId, s("rec-2"));
        QCOMPARE(f.api.callsOf(s("subscribe")).last().items, QStringList { s("pub-b/mic") });
        QVERIFY(f.traced(s("连接断了（receive 会话 rec-1）")));
        QCOMPARE(f.room->diagnostics().publishSession, s("pub-1"));

        FakePeerConnection* publish = connectionThat(f, s("prepare"));
        QVERIFY(publish);
        f.api.failures[s("session")].push_back(
            { SfuFailureKind::unknownOutcome, s("SFU 不可用"), 4005, s("session") });
        f.views.clear();
        publish->fail();
        QTRY_COMPARE(f.room->view().phase, SfuRoomPhase::failed);
        QCOMPARE(f.room->view().error, s("SFU 不可用"));
        QCOMPARE(f.phases().first(), SfuRoomPhase::rebuilding);
        QVERIFY(f.traced(s("连接断了（publish 会话 pub-1）")));
        // One rebuild for each lost side; the failed one starts no other.
        QCOMPARE(f.room->trace().counts().rebuilds, 2);
    }

    // The user leaves while a reconcile is on its way; leaving closes the receive session, so
    // the reconcile fails as "session gone". A room left opens no new session for it.
    void reconcileFailedByLeaving()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic) }, 1);
        f.join();
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic),
                                 member("10003", "pub-c", kMic) },
            2);
        const Gate subscribing;
        f.api.gates.insert(s("subscribe"), subscribing);
        f.api.failures[s("subscribe")].push_back(gone("subscribe"));
        const qsizetype subscribes = f.api.callsOf(s("subscribe")).size();
        bool refreshed = false;
        [](SfuRoom* room, bool& done) -> QCoro::Task<> {
            try {
                co_await room->refreshRoomState();
            } catch (const std::exception&) {
            }
            done = true;
        }(f.room.get(), refreshed);
        QTRY_COMPARE(f.api.callsOf(s("subscribe")).size(), subscribes + 1);

        vt::test::await(f.room->leave());
        f.views.clear();
        subscribing.open();
        QTRY_VERIFY(refreshed);
        f.settle();
        QVERIFY(!f.phases().contains(SfuRoomPhase::rebuilding));
        QCOMPARE(f.api.callsOf(s("session")).size(), 2); // the first publish and receive only
        QCOMPARE(f.api.callsOf(s("subscribe")).size(), subscribes + 1);
        QCOMPARE(f.room->view().phase, SfuRoomPhase::idle);
        QVERIFY(!f.room->diagnostics().receiveSession);
        QCOMPARE(f.room->trace().counts().rebuilds, 0);
    }

    void subscriptionDiff_data()
    {
        QTest::addColumn<QList<SfuRoomMember>>("before");
        QTest::addColumn<QList<SfuRoomMember>>("after");
        QTest::addColumn<QStringList>("exchanges");
        const auto me = member("10001", "pub-1", kMic);
        const auto b = member("10002", "pub-b", kMic);
        const auto c = member("10003", "pub-c", kMic);
        QTest::newRow("a publisher comes")
            << QList { me, b } << QList { me, b, c } << QStringList { s("subscribe pub-c/mic") };
        QTest::newRow("a publisher goes")
            << QList { me, b, c } << QList { me, b } << QStringList { s("close 101") };
        // Re-joined with a new session and the same tracks: closed first, then subscribed.
        QTest::newRow("re-joined publisher")
            << QList { me, b } << QList { me, member("10002", "pub-b2", kMic) }
            << QStringList { s("close 100"), s("subscribe pub-b2/mic") };
        QTest::newRow("a track is added")
            << QList { me, b } << QList { me, member("10002", "pub-b", { s("mic"), s("screen") }) }
            << QStringList { s("subscribe pub-b/screen") };
        QTest::newRow("my own tracks are never wanted")
            << QList { me, b } << QList { member("10001", "pub-9", { s("mic"), s("screen") }), b }
            << QStringList();
        QTest::newRow("a member without a session publishes nothing")
            << QList { me, b } << QList { me, b, member("10003", "", kMic) } << QStringList();
        QTest::newRow("empty room")
            << QList { me, b } << QList<SfuRoomMember>() << QStringList { s("close 100") };
    }
    void subscriptionDiff()
    {
        QFETCH(QList<SfuRoomMember>, before);
        QFETCH(QList<SfuRoomMember>, after);
        QFETCH(QStringList, exchanges);
        RoomFixture f;
        f.api.state = roomOf(before, 1);
        f.join();
        const qsizetype mark = f.api.calls.size();
        f.api.state = roomOf(after, 2);
        vt::test::await(f.room->refreshRoomState());
        f.settle();
        QCOMPARE(f.exchangesSince(mark), exchanges);
        if (after.isEmpty()) {
            QVERIFY(f.traced(s("快照：0 人 / epoch 2 ｜ 我=10001 ｜ （注册表空）")));
            QVERIFY(f.room->view().participants.isEmpty());
        }
    }

    // The diagnostics of a joined room, as the sheet copies them.
    void diagnosticsSummary()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic) }, 1);
        f.join();
        f.clock.advance(1500);
        vt::test::await(f.room->setMicrophoneEnabled(false));
        QCOMPARE(f.room->diagnostics().summary(),
            s("群通话诊断\n"
              "房间：7（epoch 1，阶段 joined）\n"
              "发布会话：pub-1\n"
              "接收会话：rec-1\n"
              "我发布：mic → 0\n"
              "订阅：10002|mic → 100（发布者会话 pub-b）\n"
              "说话人：（没人说话）\n"
              "发布 1 · 订阅 1 · 重协商 1 · 关闭 0 · 重建 0 · 失败 0 · 心跳 0（失败 0）\n"
              "时间线：\n"
              "  +0.0s 进房间（房间 7）\n"
              "  +0.0s 麦克风采到了\n"
              "  +0.0s 发布会话建好了\n"
              "  +0.0s 发布已交回上游（接着等建连）\n"
              "  +0.0s 与上游建连完成\n"
              "  +0.0s 发布 1 条：mic→0（上游接受了 mic 条）\n"
              "  +0.0s 快照：2 人 / epoch 1 ｜ 我=10001 ｜ 10001(我):mic ｜ 10002:mic\n"
              "  +0.0s 对账：新增 1 / 退订 0\n"
              "  +0.0s 订阅 10002/mic → 100\n"
              "  +0.0s 快照：2 人 / epoch 1 ｜ 我=10001 ｜ 10001(我):mic ｜ 10002:mic\n"
              "  +0.0s 发布落地\n"
              "  +0.0s 快照：2 人 / epoch 1 ｜ 我=10001 ｜ 10001(我):mic ｜ 10002:mic\n"
              "  +1.5s 静音态已上报：静音中\n"));
    }

    // Several "mic" tracks in one batch are told apart by position.
    void batchOfMicsMatchedByPosition()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic),
                                 member("10003", "pub-c", kMic) },
            1);
        f.join();
        const SfuRoomDiagnostics d = f.room->diagnostics();
        QCOMPARE(d.subscriptions,
            (QStringList { s("10002|mic → 100（发布者会话 pub-b）"),
                s("10003|mic → 101（发布者会话 pub-c）") }));
        f.pcs->made[1]->deliver(s("101"), s("audio"));
        QCOMPARE(f.incoming.value(0).userId, s("10003"));
    }

    // A refresh with the last epoch does nothing; two asked for during a running one cause
    // exactly one more, which traces its snapshot.
    void refreshIsSingleFlight()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic) }, 5);
        f.join();
        qsizetype snapshots = f.api.callsOf(s("roomState")).size();
        vt::test::await(f.room->refreshRoomState(5));
        QCOMPARE(f.api.callsOf(s("roomState")).size(), snapshots);
        f.api.gates.insert(s("roomState"), Gate());
        QCoro::Task<> first = f.room->refreshRoomState(6);
        vt::test::await(f.room->refreshRoomState());
        vt::test::await(f.room->refreshRoomState(std::nullopt, true));
        QCOMPARE(f.api.callsOf(s("roomState")).size(), snapshots + 1);
        const Gate gate = f.api.gates.take(s("roomState"));
        gate.open();
        vt::test::await(std::move(first));
        f.settle();
        QCOMPARE(f.api.callsOf(s("roomState")).size(), snapshots + 2);
    }

    // Subscribe replies without an offer record nothing and come back after 1 s and 2 s;
    // once the difference is gone the next series starts at 1 s again.
    void emptyOfferIsRetried()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic) }, 1);
        f.join();
        SfuExchangeResult empty;
        f.api.subscribeReplies = { empty, empty, empty };
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic) }, 2);
        const qint64 t0 = f.clock.nowMs();
        vt::test::await(f.room->refreshRoomState());
        f.clock.advance(3000);
        f.settle();
        QList<qint64> at;
        for (const auto& c : f.api.callsOf(s("subscribe"))) {
            at << c.atMs - t0;
        }
        QCOMPARE(at, (QList<qint64> { 0, 1000, 3000 }));
        QVERIFY(f.traced(s("订阅失败：SFU 没返回 offer（1 条）")));
        QVERIFY(f.room->diagnostics().subscriptions.isEmpty());
        // The next attempt (the 5 s poll, before the 4 s retry) gets its offer.
        f.clock.advance(4000);
        f.settle();
        QCOMPARE(f.room->diagnostics().subscriptions.size(), 1);
        // A new difference starts again at 1 s.
        f.api.subscribeReplies = { empty };
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic),
                                 member("10003", "pub-c", kMic) },
            3);
        const qint64 t1 = f.clock.nowMs();
        vt::test::await(f.room->refreshRoomState());
        f.clock.advance(1000);
        f.settle();
        const auto subscribes = f.api.callsOf(s("subscribe"));
        QCOMPARE(subscribes.last().atMs - t1, 1000);
        QCOMPARE(f.room->diagnostics().subscriptions.size(), 2);
    }

    // Heartbeats every 20 s: the same epoch refreshes nothing, another epoch one traced
    // snapshot; a mute report that failed is sent again with the next heartbeat.
    void heartbeat()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic) }, 4);
        f.join();
        f.api.failures[s("mute")].push_back(
            { SfuFailureKind::unknownOutcome, s("服务器繁忙"), std::nullopt, s("mute") });
        vt::test::await(f.room->setMicrophoneEnabled(false));
        QVERIFY(!f.media.micEnabled);
        QVERIFY(f.traced(s("静音态上报失败（下次心跳再试）：")));
        // Stay clear of the polls: they take the snapshots too.
        f.api.gates.insert(s("roomState"), Gate());
        f.clock.advance(19'999);
        f.settle();
        QCOMPARE(f.api.callsOf(s("heartbeat")).size(), 0);
        f.clock.advance(1);
        f.settle();
        QCOMPARE(f.api.callsOf(s("heartbeat")).size(), 1);
        const auto mutes = f.api.callsOf(s("mute"));
        QCOMPARE(mutes.size(), 2);
        QCOMPARE(mutes[1].items, QStringList { s("muted") });
        QVERIFY(f.traced(s("静音态已上报：静音中")));
        QCOMPARE(f.room->trace().counts().heartbeats, 1);

        f.api.gates.take(s("roomState")).open();
        f.settle();
        f.api.gates.insert(s("roomState"), Gate());
        f.api.heartbeatEpoch = 9;
        const qsizetype snapshots = f.api.callsOf(s("roomState")).size();
        f.clock.advance(20'000);
        f.settle();
        QCOMPARE(f.api.callsOf(s("heartbeat")).size(), 2);
        // Only the mute report went out the first time; now one more snapshot was asked for.
        QCOMPARE(f.api.callsOf(s("mute")).size(), 2);
        QVERIFY(f.api.callsOf(s("roomState")).size() > snapshots);
        f.api.gates.take(s("roomState")).open();
        f.settle();

        // A failing heartbeat is counted and changes nothing.
        f.api.failures[s("heartbeat")].push_back(gone("heartbeat"));
        f.clock.advance(20'000);
        f.settle();
        QCOMPARE(f.room->trace().counts().heartbeatFailures, 1);
        QCOMPARE(f.room->view().phase, SfuRoomPhase::joined);
    }

    // Slow polls outside the settle window stretch the period 5 → 7.5 → 11.25 → 16.875 s; a
    // publish change brings it back to 5 s.
    void pollBacksOff()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic) }, 1);
        f.join();
        f.clock.advance(20'000); // the settle window of join is over
        f.settle();
        QVERIFY(!f.room->inSettleWindow());
        f.api.roomStateTakesMs = 2000;
        f.api.heartbeatEpoch = 1; // the heartbeats ask for no snapshot
        const qsizetype from = f.api.callsOf(s("roomState")).size();
        f.clock.advance(60'000);
        f.settle();
        const auto polls = f.api.callsOf(s("roomState")).mid(from);
        QVERIFY(polls.size() >= 4);
        // Each poll begins a period after the previous one ended (2 s later).
        QList<qint64> gaps;
        for (qsizetype i = 1; i < 4; ++i) {
            gaps << polls[i].atMs - polls[i - 1].atMs - 2000;
        }
        QCOMPARE(gaps, (QList<qint64> { 7500, 11'250, 16'875 }));

        // A publish change opens the settle window: the period is 5 s again.
        f.api.roomStateTakesMs = 0;
        vt::test::await(f.room->startScreenShare(s("screen:0"), false));
        QVERIFY(f.room->inSettleWindow());
        f.settle();
        const qsizetype mark = f.api.callsOf(s("roomState")).size();
        const qint64 t0 = f.clock.nowMs();
        f.clock.advance(10'000);
        f.settle();
        const auto after = f.api.callsOf(s("roomState")).mid(mark);
        QCOMPARE(after.size(), 2);
        QCOMPARE(after[1].atMs - after[0].atMs, 5000);
        QVERIFY(after[0].atMs - t0 <= 5000);
    }

    // Levels every 700 ms name the loudest subscribed user; silence keeps the speaker for
    // 1.2 s; levels of a mid nobody owns count for nothing.
    void activeSpeaker()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic),
                                 member("10003", "pub-c", kMic) },
            1);
        f.join();
        f.pcs->levels = { { s("100"), 0.1 }, { s("101"), 0.6 }, { s("0"), 0.9 } };
        f.clock.advance(700);
        f.settle();
        QCOMPARE(f.room->view().activeSpeaker, s("10003"));
        f.pcs->levels = { { s("100"), 0.0 }, { s("101"), 0.0 }, { s("999"), 1.0 } };
        f.clock.advance(700);
        f.settle();
        QCOMPARE(f.room->view().activeSpeaker, s("10003"));
        f.clock.advance(700);
        f.settle();
        QCOMPARE(f.room->view().activeSpeaker, std::nullopt);
        QCOMPARE(f.room->diagnostics().activeSpeaker, std::nullopt);
    }

    // A remote screen whose frames stop for 8 s is withdrawn (once), and comes back when its
    // count moves; closing the last screen subscription stops the watch.
    void frozenScreenShare()
    {
        RoomFixture f;
        f.api.state = roomOf(
            { member("10001", "pub-1", kMic), member("10002", "pub-b", { s("mic"), s("screen") }) },
            1);
        f.join();
        QCOMPARE(f.room->diagnostics().subscriptions.size(), 2);
        f.pcs->made[1]->deliver(s("101"), s("video"));
        QCOMPARE(f.incoming.size(), 1);
        QCOMPARE(f.incoming[0].trackName, s("screen"));
        f.pcs->counters = { { s("101"), 50 } };
        f.clock.advance(2000);
        f.settle();
        f.clock.advance(8000);
        f.settle();
        QCOMPARE(f.dropped.size(), 1);
        QCOMPARE(f.dropped[0].userId, s("10002"));
        QVERIFY(f.traced(s("共享屏卡死：10002 的 screen 连续 8 秒没有新帧 → 把画面放下来")));
        QCOMPARE(f.incoming.size(), 1);
        f.pcs->counters = { { s("101"), 51 } };
        f.clock.advance(2000);
        f.settle();
        QCOMPARE(f.incoming.size(), 2);
        QCOMPARE(f.incoming[1], f.incoming[0]);
        QVERIFY(f.traced(s("共享屏又出帧了：10002/screen → 画面接回来")));
        QCOMPARE(f.dropped.size(), 1);

        // The share ends: its subscription closes, the watch stops.
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic) }, 2);
        vt::test::await(f.room->refreshRoomState());
        f.settle();
        QCOMPARE(f.room->diagnostics().subscriptions.size(), 1);
        f.pcs->counters = { { s("101"), 51 } };
        f.clock.advance(20'000);
        f.settle();
        QCOMPARE(f.dropped.size(), 1);
    }

    // The watch looks only at the screens subscribed now. A closed share's mid, still in the
    // statistics with its last count, is not reported while another share is watched, and
    // when the SFU hands that mid on to a new share, the new share starts afresh instead of
    // being withdrawn at once. A share that does freeze asks its sender for a key frame.
    void frozenWatchForgetsClosedMids()
    {
        RoomFixture f;
        const QStringList screen { s("mic"), s("screen") };
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", screen),
                                 member("10003", "pub-c", screen) },
            1);
        f.join();
        const auto midOf = [&f](const QString& key) {
            for (const QString& line : f.room->diagnostics().subscriptions) {
                if (line.startsWith(key + s(" → "))) {
                    return line.mid(key.size() + 3).section(s("（"), 0, 0);
                }
            }
            return QString();
        };
        const QString bobScreen = midOf(s("10002|screen"));
        const QString carolScreen = midOf(s("10003|screen"));
        QVERIFY(!bobScreen.isEmpty() && !carolScreen.isEmpty());
        FakePeerConnection* receive = f.pcs->made[1];
        receive->deliver(bobScreen, s("video"));
        receive->deliver(carolScreen, s("video"));
        qint64 carolFrames = 10;
        f.pcs->counters = { { bobScreen, 50 }, { carolScreen, carolFrames } };
        f.clock.advance(2000);
        f.settle();

        // Bob's share ends; carol's goes on for 12 s while the statistics still count bob's.
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic),
                                 member("10003", "pub-c", screen) },
            2);
        vt::test::await(f.room->refreshRoomState());
        f.settle();
        QVERIFY(midOf(s("10002|screen")).isEmpty());
        for (int i = 0; i < 6; ++i) {
            carolFrames += 30;
            f.pcs->counters = { { bobScreen, 50 }, { carolScreen, carolFrames } };
            f.clock.advance(2000);
            f.settle();
        }
        QVERIFY(f.dropped.isEmpty());
        QVERIFY(!f.traced(s("共享屏卡死")));

        // Bob shares again and gets his old mid back, its count where it stood.
        f.api.nextMid = bobScreen.toInt();
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", screen),
                                 member("10003", "pub-c", screen) },
            3);
        vt::test::await(f.room->refreshRoomState());
        f.settle();
        QCOMPARE(midOf(s("10002|screen")), bobScreen);
        receive->deliver(bobScreen, s("video"));
        carolFrames += 30;
        f.pcs->counters = { { bobScreen, 50 }, { carolScreen, carolFrames } };
        f.clock.advance(2000);
        f.settle();
        QVERIFY(f.dropped.isEmpty());
        QVERIFY(!f.pcs->log.contains(s("1:keyframe ") + bobScreen));

        // His picture never comes: withdrawn once 8 s have passed, and a key frame asked for.
        for (int i = 0; i < 4; ++i) {
            carolFrames += 30;
            f.pcs->counters = { { bobScreen, 50 }, { carolScreen, carolFrames } };
            f.clock.advance(2000);
            f.settle();
        }
        QCOMPARE(f.dropped.size(), 1);
        QCOMPARE(f.dropped[0].userId, s("10002"));
        QVERIFY(f.pcs->log.contains(s("1:keyframe ") + bobScreen));
        QVERIFY(!f.pcs->log.contains(s("1:keyframe ") + carolScreen));
    }

    // A picture's sink goes to the receive side for its mid, also when it was handed over
    // before that side stood, and again to a receive side made anew; taking it back
    // reaches the side that has it.
    void videoSinkFollowsTheReceiveSide()
    {
        RoomFixture f;
        QObject early;
        QObject sink;
        f.room->setVideoSink(s("100"), &early);
        f.room->setVideoSink(QString(), &sink); // no mid: nothing to draw into
        f.api.state = roomOf(
            { member("10001", "pub-1", kMic), member("10002", "pub-b", { s("mic"), s("screen") }) },
            1);
        f.join();
        FakePeerConnection* receive = f.pcs->made[1];
        QCOMPARE(receive->sinks, (QHash<QString, QObject*> { { s("100"), &early } }));
        f.room->setVideoSink(s("100"), nullptr);
        f.room->setVideoSink(s("101"), &sink);
        QCOMPARE(receive->sinks, (QHash<QString, QObject*> { { s("101"), &sink } }));
        QVERIFY(f.pcs->made[0]->sinks.isEmpty()); // the publish side draws nothing

        f.api.state = roomOf(
            { member("10001", "pub-1", kMic), member("10002", "pub-b", { s("mic"), s("screen") }),
                member("10003", "pub-c", kMic) },
            2);
        f.api.failures[s("subscribe")].push_back(gone("subscribe"));
        vt::test::await(f.room->refreshRoomState());
        f.settle();
        QCOMPARE(f.room->diagnostics().receiveSession, s("rec-2"));
        FakePeerConnection* rebuilt = f.pcs->made.constLast();
        QVERIFY(rebuilt != receive);
        QCOMPARE(rebuilt->sinks, (QHash<QString, QObject*> { { s("101"), &sink } }));
        f.room->setVideoSink(s("101"), nullptr);
        QVERIFY(rebuilt->sinks.isEmpty());
    }

    // Sharing: the screen tracks are published and withdrawn; a share that cannot be
    // published is taken back whole.
    void screenShare()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic) }, 1);
        f.join();
        vt::test::await(f.room->startScreenShare(s("screen:0"), true));
        QVERIFY(f.room->view().screenSharing);
        QCOMPARE(f.api.callsOf(s("publish")).last().items,
            (QStringList { s("screen@1"), s("screen-audio@2") }));
        QCOMPARE(f.room->diagnostics().published,
            (QStringList { s("mic → 0"), s("screen → 1"), s("screen-audio → 2") }));
        QCOMPARE(f.media.listeners.size(), 1);
        // Already capturing: nothing more.
        vt::test::await(f.room->startScreenShare(s("screen:0"), true));
        QCOMPARE(f.api.callsOf(s("publish")).size(), 2);

        // The capture is rebuilt without sound: "screen-audio" goes, "screen" keeps its mid.
        f.media.screenAudio = false;
        f.media.replaced();
        f.settle();
        const auto closes = f.api.callsOf(s("close"));
        QCOMPARE(closes.size(), 1);
        QCOMPARE(closes[0].items, QStringList { s("2") });
        QVERIFY(f.pcs->log.contains(s("0:replace screen")));
        QVERIFY(f.traced(s("共享采集重建：screen 已换到新轨（mid 不变）")));
        QCOMPARE(f.room->diagnostics().published, (QStringList { s("mic → 0"), s("screen → 1") }));

        // Stopping withdraws the rest; without transceivers the close is forced, offerless.
        f.pcs->closeHasTransceivers = false;
        vt::test::await(f.room->stopScreenShare());
        QVERIFY(!f.room->view().screenSharing);
        QCOMPARE(f.api.callsOf(s("close")).last().items, QStringList { s("1") });
        QVERIFY(f.api.callsOf(s("close")).last().force);
        QVERIFY(!f.api.callsOf(s("close")).last().hasOffer);
        QVERIFY(f.media.listeners.isEmpty());
        QCOMPARE(f.room->diagnostics().published, QStringList { s("mic → 0") });

        // The publish is refused: no share, no capture.
        SfuExchangeResult refused;
        refused.answerSdp = s("answer");
        refused.tracks.append({ s("screen"), s("1"), s("denied"), QString() });
        f.api.publishReplies = { refused };
        bool failed = false;
        try {
            vt::test::await(f.room->startScreenShare(QString(), false));
        } catch (const SfuFailure&) {
            failed = true;
        }
        QVERIFY(failed);
        QVERIFY(!f.room->view().screenSharing);
        QVERIFY(!f.media.screenOn);
        QVERIFY(f.media.listeners.isEmpty());
    }

    // A capture that could not be rebuilt ends the share and withdraws what was published.
    void captureLostWhileSharing()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic) }, 1);
        f.join();
        vt::test::await(f.room->startScreenShare(s("screen:0"), false));
        f.media.screenOn = false;
        f.media.replaced();
        f.settle();
        QVERIFY(!f.room->view().screenSharing);
        QVERIFY(f.traced(s("共享采集重建失败：这一趟共享结束（关掉 screen）")));
        QCOMPARE(f.api.callsOf(s("close")).value(0).items, QStringList { s("1") });
        QVERIFY(f.media.listeners.isEmpty());
    }

    // Leaving: one leave request with both sessions; an announcing reply is kept even when a
    // later one does not announce; no sides, no request; the local media is released.
    void leave()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic), member("10002", "pub-b", kMic) }, 1);
        f.join();
        f.api.leaveReply = { true, 95, 3 };
        vt::test::await(f.room->leave());
        QCOMPARE(f.room->view(), SfuRoomView {});
        const auto leaves = f.api.callsOf(s("leave"));
        QCOMPARE(leaves.size(), 1);
        QCOMPARE(leaves[0].items, (QStringList { s("pub-1"), s("rec-1") }));
        QVERIFY(leaves[0].force); // closing
        QCOMPARE(f.room->lastLeave()->participants, 3);
        QVERIFY(f.traced(s("房间空了：3 人 / 95 秒，记录由我落")));
        QCOMPARE(f.media.disposed, 1);
        QVERIFY(f.pcs->log.contains(s("0:close")));
        QVERIFY(f.pcs->log.contains(s("1:close")));

        f.join();
        f.api.leaveReply = { false, 0, 0 };
        vt::test::await(f.room->leave());
        QVERIFY(f.room->lastLeave()->announce);
        // Nothing to leave: no request, no second "left" line, the idle view all the same.
        const qsizetype views = f.views.size();
        vt::test::await(f.room->leave());
        QCOMPARE(f.api.callsOf(s("leave")).size(), 2);
        QCOMPARE(f.room->view().phase, SfuRoomPhase::idle);
        qsizetype leftLines = 0;
        for (const SfuTraceEntry& e : f.room->trace().entries()) {
            leftLines += e.text == s("离开房间") ? 1 : 0;
        }
        QCOMPARE(leftLines, 2);
        for (qsizetype i = views; i < f.views.size(); ++i) {
            QCOMPARE(f.views[i].phase, SfuRoomPhase::idle);
        }

        // After dispose nothing runs and nothing is published.
        vt::test::await(f.room->dispose());
        const qsizetype calls = f.api.calls.size();
        const qsizetype viewsAfterDispose = f.views.size();
        vt::test::await(f.room->refreshRoomState());
        vt::test::await(f.room->leave());
        vt::test::await(f.room->startScreenShare(s("screen:0"), false));
        f.clock.advance(120'000);
        f.settle();
        QCOMPARE(f.api.calls.size(), calls);
        QCOMPARE(f.views.size(), viewsAfterDispose);
    }

    // The sign-in ends during the call: the room fails, the user is asked to sign in again
    // once, and no heartbeat or poll goes on against the dead session.
    void expiredSignInFailsTheRoomOnce()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic) }, 1);
        f.join();
        const SfuFailure expired
            = SfuFailure::fromApiException(SessionExpiredException(), s("heartbeat"));
        QVERIFY(expired.endsSession());
        f.api.failures[s("heartbeat")].push_back(expired);
        f.api.failures[s("roomState")].push_back(expired);
        f.clock.advance(20'000);
        f.settle();
        QCOMPARE(f.room->view().phase, SfuRoomPhase::failed);
        QCOMPARE(f.room->view().error, SessionExpiredException::defaultMessage());
        QCOMPARE(f.signInAsks, 1);
        const qsizetype calls = f.api.calls.size();
        f.clock.advance(120'000);
        vt::test::await(f.room->refreshRoomState());
        f.settle();
        QCOMPARE(f.api.calls.size(), calls);
        QCOMPARE(f.signInAsks, 1);
        // Leaving still works and ends idle.
        vt::test::await(f.room->leave());
        QCOMPARE(f.room->view().phase, SfuRoomPhase::idle);
        // A refusal of one step (4004) is not the end of the sign-in.
        QVERIFY(!SfuFailure::fromApiException(BusinessException(4004, s("无权")), s("x"))
                     .endsSession());
    }

    // Disposed while its publish session was being made: that session does not stay on the
    // server, and dispose ends only after join has let go of the room.
    void disposedWhileOpening()
    {
        RoomFixture f;
        f.api.gates.insert(s("session"), Gate());
        QCoro::Task<> joining = f.room->join();
        QCoro::Task<> disposing = f.room->dispose();
        QVERIFY(f.api.callsOf(s("leave")).isEmpty());
        f.api.gates.take(s("session")).open();
        vt::test::await(std::move(disposing));
        bool failed = false;
        try {
            vt::test::await(std::move(joining));
        } catch (const SfuFailure&) {
            failed = true;
        }
        QVERIFY(failed);
        const auto leaves = f.api.callsOf(s("leave"));
        QCOMPARE(leaves.size(), 1);
        QCOMPARE(leaves[0].items, QStringList { s("pub-1") });
        QCOMPARE(f.api.callsOf(s("publish")).size(), 0);
    }

    // The publish session is gone: it is rebuilt with every publishable track; when the new
    // session cannot be made the room fails with that reason, and no second rebuild starts.
    void publishRebuild()
    {
        RoomFixture f;
        f.api.state = roomOf({ member("10001", "pub-1", kMic) }, 1);
        f.join();
        f.api.failures[s("publish")].push_back(gone("publish"));
        vt::test::await(f.room->startScreenShare(s("screen:0"), false));
        f.settle();
        QVERIFY(f.room->view().screenSharing);
        QCOMPARE(f.room->view().phase, SfuRoomPhase::joined);
        QCOMPARE(f.room->diagnostics().publishSession, s("pub-2"));
        QCOMPARE(
            f.api.callsOf(s("publish")).last().items, (QStringList { s("mic@0"), s("screen@1") }));
        QVERIFY(f.traced(s("重建发布会话（旧 pub-1）")));

        f.api.failures[s("publish")].push_back(gone("publish"));
        f.api.failures[s("session")].push_back(
            { SfuFailureKind::rejected, s("房间已满"), 4001, s("session") });
        f.views.clear();
        bool failed = false;
        try {
            vt::test::await(f.room->stopScreenShare());
            vt::test::await(f.room->startScreenShare(s("screen:0"), false));
        } catch (const SfuFailure&) {
            failed = true;
        }
        f.settle();
        QVERIFY(failed);
        QCOMPARE(f.room->view().phase, SfuRoomPhase::failed);
        QCOMPARE(f.room->view().error, s("房间已满"));
        QCOMPARE(f.room->trace().counts().rebuilds, 2);
    }
};

VT_TEST_GUILESS_MAIN(TestSfuRoom)
#include "test_sfu_room.moc"
