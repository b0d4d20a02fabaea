// The group-call banner, mini bar and push host on the injected clock: what the banner offers
// and for how long, the pill following the session host, and invitations from notifications
// opened once.
#include "overlay_fixture.h"
#include "test_main.h"
#include "test_text.h"

#include "core/platform/message_notification_presenter.h"
#include "features/group_call_overlay/group_call_banner_controller.h"
#include "features/group_call_overlay/group_call_mini_bar_controller.h"
#include "features/group_call_overlay/group_call_push_host.h"
#include "hostile_name.h"
#include "log_capture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace vt;
using namespace vt::test;

namespace {

// The notification side of the push host: no machine here has a push service, so the launch
// payload, the taps and the withdrawals are the test's.
class FakePresenter final : public MessageNotificationPresenter {
public:
    std::optional<QString> launch;
    bool launchFails = false;
    bool cancelFails = false;
    int cancels = 0;

    QCoro::Task<std::optional<QString>> initialize() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> takeLaunchIncomingCall() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> takeLaunchGroupCall() override
    {
        if (launchFails) {
            throw std::runtime_error("no launch data");
        }
        co_return std::exchange(launch, std::nullopt);
    }
    QCoro::Task<> showMessageNotification(MessageNotification) override { co_return; }
    QCoro::Task<> showIncomingCall(IncomingCallNotification) override { co_return; }
    QCoro::Task<> cancelIncomingCall() override { co_return; }
    QCoro::Task<> showGroupCallRing(IncomingCallNotification) override { co_return; }
    QCoro::Task<> cancelGroupCallRing() override
    {
        ++cancels;
        if (cancelFails) {
            throw std::runtime_error("gone already");
        }
        co_return;
    }
    QCoro::Task<> clearConversation(QString) override { co_return; }
    QCoro::Task<> clearAll() override { co_return; }
    QCoro::Task<bool> notificationsEnabled() override { co_return true; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
};

// An invitation frame as a notification carries it; `ageMs` before the clock's now, none
// without "sendTime".
QString invitation(const ManualClock& clock, const QString& conversation, const QString& callId,
    const QString& name, std::optional<qint64> ageMs = 1000, const QString& frameId = {})
{
    QJsonObject extends { { QStringLiteral("event"), QStringLiteral("groupCalling") },
        { QStringLiteral("name"), name } };
    if (!callId.isEmpty()) {
        extends.insert(QStringLiteral("call_id"), callId);
    }
    QJsonObject frame { { QStringLiteral("type"), QStringLiteral("group_call") },
        { QStringLiteral("toContactId"), conversation },
        { QStringLiteral("fromUser"),
            QJsonObject { { QStringLiteral("displayName"), QStringLiteral("Bob") } } },
        { QStringLiteral("extends"), extends } };
    if (!frameId.isEmpty()) {
        frame.insert(QStringLiteral("id"), frameId);
    }
    if (ageMs) {
        frame.insert(QStringLiteral("sendTime"), clock.nowMs() - *ageMs);
    }
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

} // namespace

class TestGroupCallOverlay : public QObject {
    Q_OBJECT

    [[nodiscard]] static QString page(const char* id, const char* name)
    {
        return groupCallPageLocation(s(id), s(name));
    }

private Q_SLOTS:
    // What the card offers after a run of "sfuRoom" events ("room:call:live:started:name:
    // starter", "@room" for the user's own call).
    void bannerOffers_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("title"); // "" when no card
        QTest::addColumn<QString>("hint");
        const QString joinNow = s("Bob started a group call. Join now?");
        QTest::newRow("started, named")
            << QStringList { s("7:c1:1:1:Team:Bob") } << s("Team") << joinNow;
        QTest::newRow("no name, no starter") << QStringList { s("7:c1:1:1::") } << s("Group call")
                                             << s("A group call has started. Join now?");
        QTest::newRow("live but not started")
            << QStringList { s("7:c1:1:0:Team:Bob") } << QString() << QString();
        QTest::newRow("the newest of two")
            << QStringList { s("7:c1:1:1:Team:Bob"), s("8:c2:1:1:Other:Bob") } << s("Other")
            << joinNow;
        QTest::newRow("an update keeps the older place") << QStringList { s("7:c1:1:1:Team:Bob"),
            s("8:c2:1:1:Other:Bob"), s("7:c1:1:1:Team:Bob") }
                                                         << s("Other") << joinNow;
        QTest::newRow("ended") << QStringList { s("7:c1:1:1:Team:Bob"), s("7:c1:0:0::") }
                               << QString() << QString();
        QTest::newRow("never the user's own call")
            << QStringList { s("@7:c1:1:1:Team:Bob") } << QString() << QString();
        // The group's and the starter's names as every screen shows them.
        QTest::newRow("hostile names")
            << QStringList { s("7:c1:1:1:") + hostileName() + u':' + hostileName() }
            << hostileNameShown() << hostileNameShown() + s(" started a group call. Join now?");
    }
    void bannerOffers()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        OverlayFixture f;
        GroupCallBannerController banner(f.presence, f.services());
        for (QString e : events) {
            const bool own = e.startsWith(u'@');
            const QStringList p = e.remove(u'@').split(u':');
            f.event(p[0], p[1], p[2] == u"1", p[3] == u"1", p[4], p[5], own ? p[0] : QString());
        }
        QCOMPARE(banner.shown(), !title.isEmpty());
        QCOMPARE(banner.title(), title);
        QCOMPARE(banner.hint(), hint);
    }

    // Each invitation goes 20 s after it became the banner's: an update keeps its time, a
    // dismissed key never comes back.
    void bannerWithdrawsAfterTwentySeconds()
    {
        OverlayFixture f;
        GroupCallBannerController banner(f.presence, f.services());
        f.event(s("7"), s("c1"), true, true, s("Team"));
        QVERIFY(banner.shown());
        f.clock.advance(10'000);
        f.event(s("7"), s("c1"), true, false, s("Team"), s("Bob")); // the same call, changed
        QCOMPARE(banner.hint(), s("Bob started a group call. Join now?"));
        f.clock.advance(9'999);
        QVERIFY(banner.shown());
        f.clock.advance(1);
        QVERIFY(!banner.shown());
        QVERIFY(f.presence.isDismissed(s("c1")));
        QVERIFY(f.presence.liveIn(s("group-7"))); // the call runs on, only not offered

        f.event(s("7"), s("c1"), true, true, s("Team"));
        QVERIFY(!banner.shown());
        f.event(s("7"), s("c2"), true, true, s("Team")); // a new call of the same group
        QVERIFY(banner.shown());
        QCOMPARE(banner.cardKey(), s("c2"));
        QVERIFY(f.pushed().isEmpty());
    }

    // A newer invitation takes the card with its own 20 s; the older one comes back, with a
    // fresh 20 s, once the newer one is gone (by its time, or ignored at once).
    void newerInvitationTakesItsOwnTime()
    {
        OverlayFixture f;
        GroupCallBannerController banner(f.presence, f.services());
        QSignalSpy changed(&banner, &GroupCallBannerController::changed);
        f.event(s("7"), s("c1"), true, true, s("Seven"));
        f.clock.advance(5'000);
        f.event(s("8"), s("c2"), true, true, s("Eight"));
        QCOMPARE(banner.title(), s("Eight"));
        f.clock.advance(19'999);
        QCOMPARE(banner.title(), s("Eight"));
        QVERIFY(!f.presence.isDismissed(s("c1")));
        f.clock.advance(1);
        QCOMPARE(banner.title(), s("Seven"));
        f.clock.advance(19'999);
        QCOMPARE(banner.title(), s("Seven"));
        f.clock.advance(1);
        QVERIFY(!banner.shown());

        f.event(s("9"), s("c3"), true, true, s("Nine"));
        f.event(s("10"), s("c4"), true, true, s("Ten"));
        f.clock.advance(15'000);
        banner.ignore();
        QVERIFY(f.presence.isDismissed(s("c4")));
        QCOMPARE(banner.title(), s("Nine"));
        f.clock.advance(19'999);
        QCOMPARE(banner.title(), s("Nine"));
        f.clock.advance(1);
        QVERIFY(!banner.shown());
        QCOMPARE(f.clock.activeTimers(), 1); // the tracker's room check alone
        QVERIFY(!changed.isEmpty());
    }

    // No card while a one-to-one call is up; its time still runs out meanwhile.
    void bannerWaitsOutAOneToOneCall()
    {
        OverlayFixture f;
        GroupCallBannerController banner(f.presence, f.services());
        f.event(s("7"), s("c1"), true, true, s("Seven"));
        f.callBusy.setBusy(true);
        QVERIFY(!banner.shown());
        f.callBusy.setBusy(false);
        QCOMPARE(banner.title(), s("Seven"));

        f.callBusy.setBusy(true);
        f.event(s("8"), s("c2"), true, true, s("Eight"));
        QVERIFY(!banner.shown());
        f.clock.advance(20'000);
        QVERIFY(f.presence.isDismissed(s("c2")));
        f.callBusy.setBusy(false);
        // Seven came back while hidden, with its own fresh 20 s.
        QCOMPARE(banner.title(), s("Seven"));
        f.clock.advance(20'000);
        QVERIFY(!banner.shown());
    }

    // Join dismisses first, then opens the call's page with the group's id and name encoded;
    // with a one-to-one call up it shows the busy toast instead.
    void joinOpensThePage()
    {
        OverlayFixture f;
        GroupCallBannerController banner(f.presence, f.services());
        f.event(s("7"), s("c1"), true, true, s("A&B 组"));
        banner.join();
        QCOMPARE(
            f.pushed(), QStringList { s("/message/group/call?id=group-7&name=A%26B%20%E7%BB%84") });
        QCOMPARE(f.router.current().match.text(s("name")), s("A&B 组"));
        QCOMPARE(f.router.current().match.text(s("id")), s("group-7"));
        QVERIFY(!banner.shown());
        banner.join(); // nothing on the card any more
        QCOMPARE(f.pushed().size(), 1);

        f.event(s("8"), s("c2"), true, true, s("Eight"));
        QVERIFY(banner.shown());
        // The flag turned on without the card hearing of it yet: the join still refuses.
        f.callBusy.blockSignals(true);
        f.callBusy.setBusy(true);
        f.callBusy.blockSignals(false);
        banner.join();
        QVERIFY(f.presence.isDismissed(s("c2")));
        QCOMPARE(f.pushed().size(), 1);
        QTRY_COMPARE(f.toasts, QStringList { s("You are already in a call") });
    }

    // The pill shows while a session runs with its page closed; its texts follow the host's
    // notifications; a tap goes back to the page, the hang-up ends the call.
    void pillFollowsTheHost()
    {
        OverlayFixture f;
        GroupCallMiniBarController pill(f.host, f.services());
        QVERIFY(!pill.shown());
        GroupCallSession* session = await(f.host.openPage(s("group-7"), s("七组")));
        QVERIFY(session);
        QTRY_COMPARE(session->view().phase, SfuRoomPhase::joined);
        f.settle();
        QVERIFY(!pill.shown());

        f.host.closePage();
        QTRY_VERIFY(pill.shown());
        QCOMPARE(pill.title(), s("七组"));
        QCOMPARE(pill.status(), s("2 people in the call"));
        QVERIFY(pill.joined());
        // The time since joining shows with the next change of the call.
        f.clock.advance(65'000);
        f.setMembers({ s("10001"), s("10002"), s("10003") }, 2);
        await(session->controller().room().refreshRoomState());
        QTRY_COMPARE(pill.status(), s("3 people in the call · 00:01:05"));

        pill.reopen();
        QCOMPARE(f.pushed(), QStringList { page("group-7", "七组") });
        await(f.host.openPage(s("group-7"), s("七组")));
        QTRY_VERIFY(!pill.shown());
        f.host.closePage();
        QTRY_VERIFY(pill.shown());

        // With a one-to-one call up the way back refuses.
        f.callBusy.setBusy(true);
        pill.reopen();
        QCOMPARE(f.pushed().size(), 1);
        QTRY_COMPARE(f.toasts, QStringList { s("You are already in a call") });
        f.callBusy.setBusy(false);

        pill.hangup();
        QVERIFY(!f.host.session());
        QTRY_VERIFY(!pill.shown());
        QTRY_COMPARE(f.api.callsOf(s("leave")).size(), 1);
    }

    // Joining without its page reads "joining"; a call that fails while its page is closed is
    // ended by the host and the pill goes with it.
    void pillWhileJoiningAndFailing()
    {
        OverlayFixture f;
        GroupCallMiniBarController pill(f.host, f.services());
        f.api.gates.insert(s("session"), Gate());
        GroupCallSession* session = await(f.host.join(s("group-9"), QString()));
        QVERIFY(session);
        QTRY_VERIFY(pill.shown());
        QCOMPARE(pill.title(), s("Group call"));
        QCOMPARE(pill.status(), s("Joining the call…"));
        QVERIFY(!pill.joined());
        const Gate gate = f.api.gates.take(s("session"));
        gate.open();
        QTRY_COMPARE(pill.status(), s("2 people in the call"));
        QVERIFY(pill.joined());
        await(f.host.end());
        QTRY_VERIFY(!pill.shown());

        f.media.micFailure = s("麦克风被占用");
        QVERIFY(await(f.host.join(s("group-9"), QString())));
        QTRY_VERIFY(!f.host.session());
        f.settle();
        QVERIFY(!pill.shown());
    }

    // Where the pill stands: 30 units narrower than the window and at most 640 wide, 104
    // high, 16 from the left and 12 under the status bar, always inside the window.
    void pillPlace_data()
    {
        QTest::addColumn<std::optional<QPointF>>("position");
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<qreal>("unit");
        QTest::addColumn<qreal>("statusBar");
        QTest::addColumn<QRectF>("pill");
        const std::optional<QPointF> none;
        QTest::newRow("default, design width")
            << none << QSizeF(750, 1334) << 1.0 << 0.0 << QRectF(16, 12, 640, 104);
        QTest::newRow("default under a status bar")
            << none << QSizeF(750, 1334) << 1.0 << 40.0 << QRectF(16, 52, 640, 104);
        QTest::newRow("narrow window")
            << none << QSizeF(420, 800) << 0.56 << 0.0 << QRectF(8.96, 6.72, 358.4, 58.24);
        QTest::newRow("30 units narrower than the window")
            << none << QSizeF(600, 800) << 1.0 << 0.0 << QRectF(16, 12, 570, 104);
        QTest::newRow("wide window keeps 640 units")
            << none << QSizeF(1500, 800) << 2.0 << 0.0 << QRectF(32, 24, 1280, 208);
        QTest::newRow("past the bottom right")
            << std::optional<QPointF>(QPointF(900, 2000)) << QSizeF(750, 1334) << 1.0 << 0.0
            << QRectF(110, 1230, 640, 104);
        QTest::newRow("past the top left")
            << std::optional<QPointF>(QPointF(-50, -9)) << QSizeF(750, 1334) << 1.0 << 0.0
            << QRectF(0, 0, 640, 104);
        QTest::newRow("window lower than the pill")
            << std::optional<QPointF>(QPointF(5, 30)) << QSizeF(100, 60) << 1.0 << 0.0
            << QRectF(5, 0, 70, 104);
    }
    void pillPlace()
    {
        QFETCH(std::optional<QPointF>, position);
        QFETCH(QSizeF, window);
        QFETCH(qreal, unit);
        QFETCH(qreal, statusBar);
        QFETCH(QRectF, pill);
        const QRectF got = groupCallPillRect(position, window, unit, statusBar);
        QVERIFY2(qAbs(got.x() - pill.x()) < 1e-6 && qAbs(got.y() - pill.y()) < 1e-6
                && qAbs(got.width() - pill.width()) < 1e-6
                && qAbs(got.height() - pill.height()) < 1e-6,
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(got.x())
                           .arg(got.y())
                           .arg(got.width())
                           .arg(got.height())));
    }

    // Drags move by their deltas and stop at the edges (a drag back moves at once); a window
    // that shrinks pulls the pill back inside.
    void pillDrags()
    {
        OverlayFixture f;
        GroupCallMiniBarController pill(f.host, f.services());
        pill.layout(750, 1334, 1, 0);
        QCOMPARE(pill.pill(), QRectF(16, 12, 640, 104));
        pill.dragBy(50, 100);
        QCOMPARE(pill.pill().topLeft(), QPointF(66, 112));
        pill.dragBy(500, 0);
        QCOMPARE(pill.pill().topLeft(), QPointF(110, 112));
        pill.dragBy(-10, 0);
        QCOMPARE(pill.pill().topLeft(), QPointF(100, 112));
        pill.dragBy(0, 5000);
        QCOMPARE(pill.pill().topLeft(), QPointF(100, 1230));
        pill.layout(700, 600, 1, 0);
        QCOMPARE(pill.pill(), QRectF(60, 496, 640, 104));
        pill.layout(750, 1334, 1, 0);
        QCOMPARE(pill.pill().topLeft(), QPointF(100, 1230)); // where the user left it
    }

    // Invitations from notifications, one payload each: what opens and what is kept.
    void pushDelivery_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("opened"); // "" when nothing opens
        QTest::addColumn<QString>("key"); // "" when nothing is recorded
        QTest::addColumn<QString>("logged");
        ManualClock clock;
        const QString seven = s("group-7");
        QTest::newRow("invitation")
            << invitation(clock, seven, s("c1"), s("Team")) << page("group-7", "Team") << s("c1")
            << s("[群通话] 推送来的邀请进群通话页：group-7");
        QTest::newRow("call id from the frame's id")
            << invitation(clock, seven, QString(), s("Team"), 1000, s("m9"))
            << page("group-7", "Team") << s("m9") << QString();
        QTest::newRow("no call id: keyed by the conversation")
            << invitation(clock, seven, QString(), QString()) << page("group-7", "") << seven
            << QString();
        QTest::newRow("no send time is fresh")
            << invitation(clock, seven, s("c1"), s("Team"), std::nullopt) << page("group-7", "Team")
            << s("c1") << QString();
        QTest::newRow("sent 120 s ago") << invitation(clock, seven, s("c1"), s("Team"), 120'000)
                                        << page("group-7", "Team") << s("c1") << QString();
        QTest::newRow("sent 121 s ago")
            << invitation(clock, seven, s("c1"), s("Team"), 121'000) << QString() << s("c1")
            << s("[群通话] 通知里的这条邀请已超龄：c1");
        QTest::newRow("no conversation")
            << invitation(clock, QString(), s("c1"), s("Team")) << QString() << s("c1")
            << s("[群通话] 邀请里没有群会话 id，无法进群通话页");
        QTest::newRow("not JSON") << s("{nope") << QString() << QString()
                                  << s("[群通话] 通知里的 payload 不是一条群通话邀请，忽略");
        QTest::newRow("an ended call") << s(
            R"({"type":"group_call","toContactId":"group-7","extends":{"event":"groupCallEnded"}})")
                                       << QString() << QString()
                                       << s("[群通话] 通知里的 payload 不是一条群通话邀请，忽略");
    }
    void pushDelivery()
    {
        QFETCH(QString, payload);
        QFETCH(QString, opened);
        QFETCH(QString, key);
        QFETCH(QString, logged);
        OverlayFixture f;
        FakePresenter presenter;
        GroupCallPushHost host(presenter, f.services(), [] { return s("10001"); });
        LogCapture log;
        await(host.deliver(payload));
        QCOMPARE(f.pushed(), opened.isEmpty() ? QStringList() : QStringList { opened });
        QCOMPARE(host.handledKeys(), key.isEmpty() ? QSet<QString>() : QSet<QString> { key });
        QCOMPARE(presenter.cancels, opened.isEmpty() ? 0 : 1);
        if (!logged.isEmpty()) {
            QVERIFY2(log.count(logged), qPrintable(log.lines().join(u'\n')));
        }
    }

    // The launch payload and a tap of the same invitation open the page once; a refused
    // invitation is not tried again either; another one still opens.
    void pushOpensEachInvitationOnce()
    {
        OverlayFixture f;
        FakePresenter presenter;
        presenter.launch = invitation(f.clock, s("group-7"), s("c1"), s("Team"));
        GroupCallPushHost host(presenter, f.services(), [] { return s("10001"); });
        await(host.start());
        QCOMPARE(f.pushed(), QStringList { page("group-7", "Team") });

        LogCapture log;
        Q_EMIT presenter.groupCallTapped(invitation(f.clock, s("group-7"), s("c1"), s("Team")));
        QTRY_VERIFY(log.count(s("[群通话] 同一条邀请已经处理过：c1")));
        await(host.deliver(invitation(f.clock, s("group-7"), s("c0"), s("Team"), 200'000)));
        await(host.deliver(invitation(f.clock, s("group-7"), s("c0"), s("Team"))));
        QCOMPARE(f.pushed().size(), 1);

        Q_EMIT presenter.groupCallTapped(invitation(f.clock, s("group-8"), s("c2"), s("Eight")));
        QTRY_COMPARE(f.pushed().size(), 2);
        QCOMPARE(f.pushed().last(), page("group-8", "Eight"));
    }

    // One call announced three ways (its event, the launch notification, a tap): the page
    // opens once, and once the page has joined the call the card goes for good.
    void oneCallFromEventLaunchAndTap()
    {
        OverlayFixture f;
        FakePresenter presenter;
        GroupCallBannerController banner(f.presence, f.services());
        f.event(s("7"), s("c1"), true, true, s("Team"), s("Bob"));
        QVERIFY(banner.shown());
        presenter.launch = invitation(f.clock, s("group-7"), s("c1"), s("Team"));
        GroupCallPushHost host(presenter, f.services(), [] { return s("10001"); });
        await(host.start());
        Q_EMIT presenter.groupCallTapped(invitation(f.clock, s("group-7"), s("c1"), s("Team")));
        f.settle();
        QCOMPARE(f.pushed(), QStringList { page("group-7", "Team") });
        f.presence.onJoinedRoom(s("group-7")); // what the opened page tells the tracker
        QVERIFY(!banner.shown());
        f.event(s("7"), s("c1"), true, true, s("Team"), s("Bob"));
        QVERIFY(!banner.shown());
        QCOMPARE(f.pushed().size(), 1);
    }

    // Before the session is restored a delivery waits, 100 ms at a time for up to 2 s, then
    // tries anyway; a one-to-one call gets the busy toast; failures of the notification side
    // are logged and passed over.
    void pushWaitsAndRefuses()
    {
        OverlayFixture f;
        FakePresenter presenter;
        QString self;
        GroupCallPushHost host(presenter, f.services(), [&self] { return self; });
        LogCapture log;
        Q_EMIT presenter.groupCallTapped(invitation(f.clock, s("group-7"), s("c1"), s("Team")));
        f.clock.advance(500);
        QVERIFY(f.pushed().isEmpty());
        self = s("10001");
        f.clock.advance(100);
        QTRY_COMPARE(f.pushed().size(), 1);

        self.clear();
        Q_EMIT presenter.groupCallTapped(invitation(f.clock, s("group-8"), s("c2"), s("Eight")));
        f.clock.advance(1'900);
        QCOMPARE(f.pushed().size(), 1);
        f.clock.advance(100);
        QTRY_COMPARE(f.pushed().size(), 2);
        QVERIFY(log.count(s("[群通话] 等了 2 秒还没恢复出登录用户，仍然试着进那个群通话页")));

        self = s("10001");
        f.callBusy.setBusy(true);
        presenter.cancelFails = true;
        await(host.deliver(invitation(f.clock, s("group-9"), s("c3"), s("Nine"))));
        QVERIFY(log.count(s("[群通话] 收掉邀请通知失败：gone already")));
        QCOMPARE(f.pushed().size(), 2);
        QVERIFY(host.handledKeys().contains(s("c3")));
        QTRY_COMPARE(f.toasts, QStringList { s("You are already in a call") });

        presenter.launchFails = true;
        await(host.start());
        QVERIFY(log.count(s("[群通话] 读冷启动的邀请报文失败：no launch data")));
    }
};

VT_TEST_GUILESS_MAIN(TestGroupCallOverlay)
#include "test_group_call_overlay.moc"
