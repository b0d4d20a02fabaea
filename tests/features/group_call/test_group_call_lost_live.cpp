// The SFU dies in the middle of a call (Janus killed, behind the demo backend, inside the
// test's network namespace): alice's group-call page must not go on looking like a live call,
// it says in her language that the call's connection is lost. The engine's clock is walked on
// with the real time.
#include "live_group_call_fixture.h"
#include "screen_window.h"
#include "test_main.h"

#include "core/ui/desktop_flags.h"
#include "domain/group_call/group_call_session_host.h"
#include "domain/group_call/sfu_room.h"

using namespace vt;
using namespace vt::test;

namespace {

constexpr int kLostCallMediaWaitMs = 30'000;
// The connection notices a silent server on its keepalive (some tens of seconds), then every
// rebuild has to fail: generous for a busy machine.
constexpr int kLostWaitMs = 150'000;

} // namespace

class TestGroupCallLostLive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<SfuRoomView>();
        qRegisterMetaType<SfuIncomingMedia>();
    }

    void sfuKilledMidCallShowsTheConnectionLost()
    {
        if (!JanusProcess::installed()) {
            QSKIP("janus is not installed");
        }
        LiveGroupCallFixture f(u"wave=silence"_qs);
        QVERIFY2(f.janusStarted, qPrintable(f.janusError));
        f.container->get<DesktopFlags>().setFeatures(true);
        ScreenWindow w(*f.container);
        QVERIFY(w.showApp(1280));
        QTRY_VERIFY(w.settled());

        QVERIFY(f.bobAndCarolJoin(kLostCallMediaWaitMs));
        AppRouter& router = f.router();
        router.push(router.locationOf(u"/message/group/call"_qs,
            { { u"id"_qs, u"group-1"_qs }, { u"name"_qs, u"产品小组"_qs } }));
        QTRY_VERIFY_WITH_TIMEOUT(f.threeInTheCall(), kLostCallMediaWaitMs);
        const auto textOf = [&w](const QString& name) {
            QQuickItem* i = w.find(name);
            return i ? i->property("text").toString() : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(textOf(u"groupCallSubtitle"_qs)
                                     .startsWith(f.tr("group.callPeople").section(u'{', 0, 0)),
            kLostCallMediaWaitMs);

        // Both of alice's connections stand: her microphone is published and bob and carol
        // are subscribed.
        const SfuRoom& room = f.host().session()->controller().room();
        QTRY_VERIFY_WITH_TIMEOUT(
            room.view().micPublished && room.diagnostics().subscriptions.size() == 2,
            kLostCallMediaWaitMs);

        f.janus.kill();
        QTRY_VERIFY_WITH_TIMEOUT(w.find(u"groupCallFailedView"_qs), kLostWaitMs);
        QCOMPARE(f.host().session()->view().phase, SfuRoomPhase::failed);
        QCOMPARE(textOf(u"groupCallFailedTitle"_qs), f.tr("group.callLost"));
        QCOMPARE(textOf(u"groupCallSubtitle"_qs), f.tr("group.callNotConnected"));
        QCOMPARE(textOf(u"groupCallError"_qs), f.tr("group.callFailedReason"));
        QVERIFY(f.host().session()->controller().room().trace().counts().rebuilds >= 1);

        // Hang-up still ends the call with the server gone.
        vt::test::await(f.host().end());
        QVERIFY(!f.host().session());
        f.bots().leaveAll();
    }
};

VT_TEST_MAIN(TestGroupCallLostLive)
#include "test_group_call_lost_live.moc"
