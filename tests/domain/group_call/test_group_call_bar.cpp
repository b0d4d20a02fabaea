// The live group-call bar of a group's chat, as the app composes it: the demo backend's bots
// join and leave group-1's call, its "sfuRoom" events reach the presence tracker over the
// websocket, and the bar on the chat page follows.
#include "../../features/chat/chat_screen.h"
#include "recording_hub_room.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "core/ws/ws_service.h"
#include "demo_sfu.h"
#include "demo_sfu_bots.h"
#include "domain/group_call/group_call_hub.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/session/startup_hooks.h"
#include "features/chat/chat_header_controller.h"

#include <QQuickItem>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const QString kRoomQuery = QStringLiteral("/enterprise/sfu/room");

using test::RecordingRoom;

} // namespace

class TestGroupCallBar : public QObject {
    Q_OBJECT

    std::unique_ptr<ComposedFixture> f;

    DemoSfuBots& bots() { return *DemoSfuBots::of(f->demo); }
    [[nodiscard]] QString people(int n) const
    {
        return f->tr(n == 1 ? "group.callPeople.one" : "group.callPeople")
            .replace(QStringLiteral("{n}"), QString::number(n));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ComposedFixture>();
        f->startSignedIn();
        // The start-up step the app runs once the session stands.
        for (const StartupHooks::Step& step :
            f->container->get<StartupHooks>().steps(StartupHooks::Stage::Running)) {
            if (step.name == u"groupCallSync") {
                vt::test::await(step.run());
            }
        }
    }
    void cleanup()
    {
        bots().leaveAll();
        f.reset();
    }

    // Bob and carol join: the bar, absent before, shows in group-1's chat with the count;
    // each leaving lowers it and the room ending hides it.
    void barFollowsTheRoom_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1280;
    }
    void barFollowsTheRoom()
    {
        QFETCH(int, width);
        ScreenWindow w(*f->container);
        ChatController* c = showChatPage(w, productGroup, width);
        QTRY_VERIFY(c && c->window()->entered());
        QVERIFY(!findItem(w.root, QStringLiteral("group-call-bar")));

        QCOMPARE(bots().join({ QStringLiteral("bob"), QStringLiteral("carol") }, productGroup),
            QStringLiteral("joining 2"));
        QQuickItem* bar = nullptr;
        QTRY_VERIFY((bar = findItem(w.root, QStringLiteral("group-call-bar"))) && bar->isVisible());
        QQuickItem* label = findItem(bar, QStringLiteral("groupCallLabel"));
        QTRY_COMPARE(label->property("text").toString(), people(2));
        QCOMPARE(findItem(bar, QStringLiteral("groupCallAction"))->property("text").toString(),
            f->tr("group.callLiveJoin"));
        auto& tracker = f->container->get<GroupCallPresenceTracker>();
        const GroupCallLive live = *tracker.liveIn(productGroup);
        QCOMPARE(live.roomId, QStringLiteral("1"));
        QVERIFY(live.started); // an invitation: the call started while alice was connected
        QVERIFY(!live.callId.isEmpty());
        QVERIFY(tracker.verifying());
        const QString language = qEnvironmentVariable("VT_SCREENSHOT_LANG", QStringLiteral("en"));
        w.screenshot(QStringLiteral("group-call-bar-%1-%2").arg(language).arg(width));

        QVERIFY(bots().leave(QStringLiteral("bob")));
        QTRY_COMPARE(label->property("text").toString(), people(1));
        QVERIFY(!bots().leave(QStringLiteral("bob")));
        QVERIFY(bots().leave(QStringLiteral("carol")));
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(!tracker.liveIn(productGroup));
        QVERIFY(!tracker.verifying());
    }

    // The bar's join and the header's group-call entry open the group-call page with the
    // group's id and name, both encoded.
    void entrancesOpenTheCallPage()
    {
        ScreenWindow w(*f->container);
        ChatController* c = showChatPage(w, productGroup, 1280);
        QTRY_VERIFY(c && c->window()->entered());
        const QString page = QStringLiteral(
            "/message/group/call?id=group-1&name=%E4%BA%A7%E5%93%81%E5%B0%8F%E7%BB%84");
        bots().join({ QStringLiteral("bob") }, productGroup);
        const std::optional<QPointF> at = settledCentre([&w] {
            QQuickItem* bar = findItem(w.root, QStringLiteral("group-call-bar"));
            return bar && bar->isVisible() ? bar : nullptr;
        });
        QVERIFY(at);
        const QString before = f->top();
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, at->toPoint());
        QTRY_COMPARE(f->top(), page);
        f->router().go(before);

        c->header()->chooseCall(QStringLiteral("group"));
        QCOMPARE(f->top(), page);
        QVERIFY(f->toasts.isEmpty());
    }

    // The pipe's refusals leave the room alone.
    void refusedJoins()
    {
        QCOMPARE(bots().join({ QStringLiteral("nobody") }, productGroup),
            QStringLiteral("no such user: nobody"));
        QCOMPARE(bots().join({ QStringLiteral("bob") }, QStringLiteral("group-999")),
            QStringLiteral("no such group: group-999"));
        QVERIFY(bots().botsIn(QStringLiteral("1")).isEmpty());
        QVERIFY(DemoSfu::of(f->demo)->memberIdsOf(QStringLiteral("1")).isEmpty());
    }

    // A call that ended while alice was offline: the reconnection's check of the room finds
    // it empty and the bar goes; the hub's room is refreshed on reconnect and on its events,
    // and the user's own room never becomes an entry.
    void reconnectVerifies()
    {
        ScreenWindow w(*f->container);
        ChatController* c = showChatPage(w, productGroup, 420);
        QTRY_VERIFY(c && c->window()->entered());
        bots().join({ QStringLiteral("bob") }, productGroup);
        QQuickItem* bar = nullptr;
        QTRY_VERIFY((bar = findItem(w.root, QStringLiteral("group-call-bar"))) && bar->isVisible());

        RecordingRoom own;
        GroupCallHub& hub = f->container->get<GroupCallHub>();
        hub.setRoom(&own);
        f->demo.loopback().dropAllConnections();
        QTRY_VERIFY(f->ws().status() != WsStatus::connected);
        bots().leave(QStringLiteral("bob")); // the end reaches nobody
        QVERIFY(bar->isVisible());
        const int asked = f->requests(kRoomQuery);
        f->reconnect();
        QTRY_VERIFY(!bar->isVisible());
        QVERIFY(f->requests(kRoomQuery) > asked);
        QTRY_COMPARE(own.refreshes, (QList<std::optional<qint64>> { std::nullopt }));

        // Events of the hub's room refresh it with their epoch and make no entry.
        const auto& tracker = f->container->get<GroupCallPresenceTracker>();
        own.refreshes.clear();
        bots().join({ QStringLiteral("carol") }, productGroup);
        QTRY_VERIFY(!own.refreshes.isEmpty());
        QTRY_COMPARE(own.refreshes.constLast(),
            std::optional<qint64>(DemoSfu::of(f->demo)->epochOf(QStringLiteral("1"))));
        QVERIFY(!tracker.liveIn(productGroup));
        QVERIFY(!bar->isVisible());
        hub.clearRoom(&own);
    }
};

VT_TEST_MAIN(TestGroupCallBar)
#include "test_group_call_bar.moc"
