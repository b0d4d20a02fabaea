// The group-call page in the routed main window of alice's client, composed as the app
// composes it (router, page factory, session host, group-call controller, roster from the
// demo backend), with the room's control plane, connections and media played by stand-ins
// on the injected clock. Clicks go through the real window.
#include "../../domain/group_call/sfu_room_fakes.h"
#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "core/platform/desktop_capture_sources.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "domain/group_call/group_call_session_host.h"
#include "domain/group_call/sfu_room_factory.h"
#include "features/group_call/group_call_diagnostics_model.h"
#include "features/group_call/group_call_page_controller.h"
#include "manual_clock.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

using namespace vt;
using namespace vt::test;

namespace {

const QString kAlice = QStringLiteral("10001");
const QString kBob = QStringLiteral("10002");
const QString kCarol = QStringLiteral("10003");
const QString kGroup = QStringLiteral("group-1");

SfuRoomMember roomMember(const QString& user, const QString& session, QStringList tracks)
{
    return { user, session, std::move(tracks), false };
}

// The room's stand-ins, shared by every room the composition makes.
struct FakeRoomParts {
    ManualClock* clock = nullptr;
    std::unique_ptr<FakeSfuApi> api;
    FakeLocalMedia media;
    std::shared_ptr<FakePeerConnection::Shared> pcs
        = std::make_shared<FakePeerConnection::Shared>();
};

} // namespace

class TestGroupCallPage : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeRoomParts> parts;
    std::unique_ptr<ComposedFixture> f;
    std::unique_ptr<ScreenWindow> w;

    ManualClock& clock() const { return *parts->clock; }
    FakeSfuApi& api() const { return *parts->api; }
    AppRouter& router() const { return f->router(); }
    GroupCallSessionHost& host() const { return f->container->get<GroupCallSessionHost>(); }
    [[nodiscard]] QString pageLocation(const QString& id, const QString& name) const
    {
        return router().locationOf(
            u"/message/group/call"_qs, { { u"id"_qs, id }, { u"name"_qs, name } });
    }

    // The room's members after me.
    void setMembers(const QList<SfuRoomMember>& others)
    {
        api().state.members = QList { roomMember(kAlice, u"pub-1"_qs, { u"mic"_qs }) } + others;
        api().state.epoch += 1;
    }

    // Alice's window, with desktop features on or off.
    void show(bool desktop, int width)
    {
        f->container->get<DesktopFlags>().setFeatures(desktop);
        w = std::make_unique<ScreenWindow>(*f->container);
        QVERIFY(w->showApp(width));
        QTRY_VERIFY(w->settled());
    }

    // Opens the page for group-1 and waits until the call is joined with bob and carol.
    void openJoined(bool desktop = true, int width = 1280)
    {
        setMembers({ roomMember(kBob, u"pub-b"_qs, { u"mic"_qs }),
            roomMember(kCarol, u"pub-c"_qs, { u"mic"_qs }) });
        show(desktop, width);
        router().push(pageLocation(kGroup, u"产品小组"_qs));
        QTRY_VERIFY(host().sessionFor(kGroup));
        QTRY_COMPARE(host().sessionFor(kGroup)->view().phase, SfuRoomPhase::joined);
        QTRY_VERIFY(item(u"group-call-member-"_qs + kCarol));
    }

    QQuickItem* item(const QString& name, QQuickItem* under = nullptr) const
    {
        return w->find(name, under);
    }
    QString textOf(const QString& name) const
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    GroupCallPageController* controller() const
    {
        QQuickItem* title = item(u"groupCallTitle"_qs);
        return title ? w->controllerOf<GroupCallPageController>(title) : nullptr;
    }

    bool click(
        const QString& name, Qt::MouseButton button = Qt::LeftButton, QQuickItem* under = nullptr)
    {
        if (!QTest::qWaitFor([this] { return w->settled(); }, 5000)) {
            return false;
        }
        const std::optional<QPointF> at = settledCentre([&] { return item(name, under); });
        if (!at) {
            qWarning().noquote() << "not found:" << name;
            return false;
        }
        QTest::mouseClick(&w->window, button, {}, at->toPoint());
        return true;
    }

    // The content of the sheet that opens while `act` runs.
    QQuickItem* sheetOpenedBy(const std::function<bool()>& act)
    {
        Dialogs& dialogs = f->container->get<Dialogs>();
        QSignalSpy opened(&dialogs, &Dialogs::popupOpened);
        if (!act() || (opened.isEmpty() && !opened.wait(5000))) {
            return nullptr;
        }
        QObject* popup = opened.at(0).at(0).value<QObject*>();
        lastPopup = popup;
        if (!QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 5000)) {
            return nullptr;
        }
        return popup->property("contentObject").value<QQuickItem*>();
    }
    QPointer<QObject> lastPopup;

    // Carol is the loudest from the next level poll on.
    void carolSpeaks()
    {
        // Subscriptions take mids from 100 in member order: bob 100, carol 101.
        parts->pcs->levels = { { u"100"_qs, 0.05 }, { u"101"_qs, 0.7 } };
        clock().advance(SfuRoom::kLevelPollMs);
    }

    // Bob shares his screen and its picture arrives on the receive connection.
    void bobShares()
    {
        setMembers({ roomMember(kBob, u"pub-b"_qs, { u"mic"_qs, u"screen"_qs }),
            roomMember(kCarol, u"pub-c"_qs, { u"mic"_qs }) });
        SfuRoom& room = host().sessionFor(kGroup)->controller().room();
        vt::test::await(room.refreshRoomState());
        QTRY_COMPARE(room.diagnostics().subscriptions.size(), 3);
        FakePeerConnection* receive = parts->pcs->made.at(1);
        receive->deliver(u"102"_qs, u"video"_qs);
    }

private Q_SLOTS:
    void init()
    {
        parts = std::make_unique<FakeRoomParts>();
        FakeRoomParts* p = parts.get();
        f = std::make_unique<ComposedFixture>([p](ComposedFixture& fx) {
            ServiceContainer& c = *fx.container;
            p->clock = &c.override<Clock, ManualClock>(std::make_unique<ManualClock>());
            p->api = std::make_unique<FakeSfuApi>(*p->clock);
            // Only the room's network and media are stand-ins: everything above is the app's.
            c.override<SfuRoomFactory>(std::make_unique<SfuRoomFactory>(
                *p->api,
                [p] {
                    auto pc
                        = std::make_unique<FakePeerConnection>(p->pcs, int(p->pcs->made.size()));
                    p->pcs->made << pc.get();
                    return std::unique_ptr<SfuPeerConnection>(std::move(pc));
                },
                p->media, *p->clock, [] { return kAlice; }, [](const SfuFailure&) {}));
        });
        f->start();
    }
    void cleanup()
    {
        w.reset();
        vt::test::await(host().end());
        f.reset();
        parts.reset();
    }

    // Alone in the call, the count reads in the singular.
    void aloneCountsOnePerson()
    {
        setMembers({});
        show(true, 1280);
        router().push(pageLocation(kGroup, u"产品小组"_qs));
        QTRY_VERIFY(host().sessionFor(kGroup));
        QTRY_COMPARE(host().sessionFor(kGroup)->view().phase, SfuRoomPhase::joined);
        QTRY_COMPARE(textOf(u"groupCallSubtitle"_qs),
            f->tr("group.callPeople.one").replace(u"{n}"_qs, u"1"_qs));
    }

    // The joined call as an avatar wall: the name, the count and, after a second, the time;
    // the microphone switch goes to the server; the presentations follow the window.
    void wallHeaderAndMicrophone_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << true << 1280;
        QTest::newRow("narrow") << false << 420;
    }
    void wallHeaderAndMicrophone()
    {
        QFETCH(bool, desktop);
        QFETCH(int, width);
        openJoined(desktop, width);
        QVERIFY(item(desktop ? u"groupCallDesktop"_qs : u"groupCallNarrow"_qs));
        // The desktop presentation counts as a desktop frame, so the shell gives it the
        // whole window.
        DesktopFlags& flags = f->container->get<DesktopFlags>();
        if (desktop) {
            QTRY_VERIFY(flags.frameCount() > 0);
        }
        QCOMPARE(textOf(u"groupCallTitle"_qs), u"产品小组"_qs);
        for (const QString& id : { kAlice, kBob, kCarol }) {
            QVERIFY2(item(u"group-call-member-"_qs + id), qPrintable(id));
        }
        QVERIFY(item(u"groupCallWall"_qs));
        const QString three = f->tr("group.callPeople").replace(u"{n}"_qs, u"3"_qs);
        QTRY_COMPARE(textOf(u"groupCallSubtitle"_qs), three);
        clock().advance(1000);
        QTRY_COMPARE(textOf(u"groupCallSubtitle"_qs), three + u" · 00:00:01"_qs);

        QVERIFY(click(u"group-call-mic"_qs));
        QTRY_COMPARE(parts->media.micEnabled, false);
        QTRY_VERIFY(!api().callsOf(u"mute"_qs).isEmpty());
        QCOMPARE(api().callsOf(u"mute"_qs).constLast().items, QStringList { u"muted"_qs });
        QTRY_COMPARE(
            item(u"group-call-mic"_qs)->property("label").toString(), f->tr("call.micOffState"));
        // My tile wears the red microphone badge.
        QTRY_VERIFY(item(u"groupCallMicOffBadge"_qs, item(u"group-call-member-"_qs + kAlice)));

        // Across 900 px the other presentation shows; the call is not touched.
        const int sessions = int(api().callsOf(u"session"_qs).size());
        if (desktop) {
            w->resize(600);
            QTRY_VERIFY(item(u"groupCallNarrow"_qs));
            QTRY_COMPARE(flags.frameCount(), 0);
        }
        QCOMPARE(api().callsOf(u"session"_qs).size(), sessions);
        QCOMPARE(host().sessionFor(kGroup)->view().phase, SfuRoomPhase::joined);
    }

    // The loudest member takes the speaker view, the others stay in the strip under it.
    void speakerView()
    {
        openJoined(true, 1280);
        carolSpeaks();
        QTRY_VERIFY(item(u"groupCallSpeakerView"_qs));
        QQuickItem* strip = item(u"groupCallSpeakerStrip"_qs);
        QVERIFY(strip);
        QTRY_VERIFY(item(u"group-call-member-"_qs + kBob, strip));
        QVERIFY(item(u"group-call-member-"_qs + kAlice, strip));
        QVERIFY(!item(u"group-call-member-"_qs + kCarol, strip));
        QVERIFY(item(u"groupCallSpeakingRing"_qs, item(u"groupCallSpeakerView"_qs)));
        QCOMPARE(controller()->speaker().value(u"userId"_qs).toString(), kCarol);
        QVERIFY(!textOf(u"groupCallSpeakerName"_qs).isEmpty());
    }

    // Bob's shared screen takes the stage with his chip; the desktop share control is off
    // while he shares, the narrow one answers that the share is taken.
    void remoteShare_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << true << 1280;
        QTest::newRow("narrow") << false << 420;
    }
    void remoteShare()
    {
        QFETCH(bool, desktop);
        QFETCH(int, width);
        openJoined(desktop, width);
        carolSpeaks();
        bobShares();
        QTRY_VERIFY(item(u"groupCallScreenView"_qs));
        QVERIFY(item(u"groupCallSharerChip"_qs));
        QQuickItem* share = item(u"group-call-screen"_qs);
        QVERIFY(share);
        // The desktop control is off; the narrow one is only dimmed.
        QCOMPARE(share->property("active").toBool(), !desktop);
        if (!desktop) {
            QCOMPARE(share->opacity(), 0.35);
        }
        const int shares = int(api().callsOf(u"publish"_qs).size());
        f->toasts.clear();
        QVERIFY(click(u"group-call-screen"_qs));
        if (desktop) {
            QTest::qWait(0);
            QVERIFY(f->toasts.isEmpty());
        } else {
            QTRY_VERIFY(f->toasts.contains(f->tr("group.callShareTaken")));
        }
        QCOMPARE(api().callsOf(u"publish"_qs).size(), shares);
        QVERIFY(!parts->media.screenOn);
    }

    // My share starts only from a source picked in the picker; the stage then shows my
    // screen card, and the same control stops it.
    void myShareThroughThePicker()
    {
        struct OneScreen final : DesktopCaptureSources {
            QList<DesktopCaptureSource> list() override
            {
                return { { u"screen:0"_qs, u"Screen"_qs, DesktopCaptureSource::Kind::screen } };
            }
            std::optional<QImage> thumbnail(const QString&, QSize) override { return {}; }
        };
        f->container->override<DesktopCaptureSources>(std::make_unique<OneScreen>());
        openJoined(true, 1280);
        // Dismissed: nothing is shared.
        QVERIFY(sheetOpenedBy([this] { return click(u"group-call-screen"_qs); }));
        QMetaObject::invokeMethod(lastPopup, "close");
        QTRY_VERIFY(!f->container->get<Dialogs>().currentPopup());
        QVERIFY(!parts->media.screenOn);

        QQuickItem* sheet = sheetOpenedBy([this] { return click(u"group-call-screen"_qs); });
        QVERIFY(sheet);
        const std::optional<QPointF> at
            = settledCentre([&] { return item(u"shareSource_screen:0"_qs, sheet); });
        QVERIFY(at);
        QTest::mouseClick(&w->window, Qt::LeftButton, {}, at->toPoint());
        QTRY_VERIFY(parts->media.screenOn);
        QTRY_VERIFY(item(u"groupCallMyScreenCard"_qs));
        w->screenshot(u"group-call-my-screen"_qs);
        QTRY_COMPARE(
            item(u"group-call-screen"_qs)->property("label").toString(), f->tr("call.stopShare"));

        QVERIFY(click(u"group-call-screen"_qs));
        QTRY_VERIFY(!parts->media.screenOn);
        QTRY_VERIFY(item(u"groupCallWall"_qs));
    }

    // Two quick taps on hang-up end the call once and close the page once; the room is left.
    void hangupOnce()
    {
        openJoined(true, 1280);
        const int depth = router().depth();
        QTRY_VERIFY(w->settled());
        const std::optional<QPointF> at
            = settledCentre([this] { return item(u"group-call-hangup"_qs); });
        QVERIFY(at);
        QTest::mouseClick(&w->window, Qt::LeftButton, {}, at->toPoint());
        QTest::mouseClick(&w->window, Qt::LeftButton, {}, at->toPoint());
        QVERIFY(!host().session());
        QTRY_COMPARE(router().depth(), depth - 1);
        QTRY_COMPARE(api().callsOf(u"leave"_qs).size(), 1);
        QTest::qWait(50);
        QCOMPARE(router().depth(), depth - 1);
    }

    // Closing the page leaves the call running; opening it again attaches to the same call.
    // When the host ends the call (another call, sign-out), the page closes itself once.
    void closeReopenAndSelfClose()
    {
        openJoined(true, 1280);
        const int depth = router().depth();
        GroupCallSession* running = host().sessionFor(kGroup);
        QVERIFY(host().pageOpen());
        QVERIFY(router().pop());
        QTRY_VERIFY(!host().pageOpen());
        QCOMPARE(host().sessionFor(kGroup), running);
        QVERIFY(api().callsOf(u"leave"_qs).isEmpty());

        const int sessions = int(api().callsOf(u"session"_qs).size());
        router().push(pageLocation(kGroup, u"产品小组"_qs));
        QTRY_VERIFY(host().pageOpen());
        QTRY_VERIFY(item(u"group-call-member-"_qs + kBob));
        QCOMPARE(host().sessionFor(kGroup), running);
        QCOMPARE(api().callsOf(u"session"_qs).size(), sessions);

        vt::test::await(host().end());
        QTRY_COMPARE(router().depth(), depth - 1);
        QTest::qWait(50);
        QCOMPARE(router().depth(), depth - 1);
    }

    // Escape (the system back) closes the page and leaves the call to the pill: a tap on the
    // pill brings the page back on the same call, the Back key closes it again and the pill's
    // hang-up ends the call. A sheet over the page takes the first Escape; the next one
    // reaches the page again.
    void escapeLeavesTheCallToThePill_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << true << 1280;
        QTest::newRow("narrow") << false << 420;
    }
    void escapeLeavesTheCallToThePill()
    {
        QFETCH(bool, desktop);
        QFETCH(int, width);
        openJoined(desktop, width);
        const int depth = router().depth();
        GroupCallSession* running = host().sessionFor(kGroup);
        QVERIFY(host().pageOpen());
        QTRY_VERIFY(w->settled());
        QVERIFY(!item(u"groupCallMiniBar"_qs));

        QQuickItem* sheet = sheetOpenedBy([this] { return click(u"group-call-members"_qs); });
        QVERIFY(sheet);
        QTest::keyClick(&w->window, Qt::Key_Escape);
        QTRY_VERIFY(!f->container->get<Dialogs>().currentPopup());
        QTRY_VERIFY(w->settled());
        QCOMPARE(router().depth(), depth);
        QTest::keyClick(&w->window, Qt::Key_Escape);
        QTRY_COMPARE(router().depth(), depth - 1);
        QTRY_VERIFY(!host().pageOpen());
        QCOMPARE(host().session(), running);
        QVERIFY(!running->hasEnded());
        QVERIFY(api().callsOf(u"leave"_qs).isEmpty());
        QTRY_VERIFY(item(u"groupCallMiniBarBack"_qs));
        // A minute on, the count and the time still fit beside the name and "return to call"
        // (the pill shows the time as of its call's latest change).
        clock().advance(65'000);
        vt::test::await(running->controller().toggleMicrophone());
        QTRY_VERIFY(textOf(u"groupCallMiniBarStatus"_qs).endsWith(u"00:01:05"_qs));
        AppI18n& i18n = f->container->get<AppI18n>();
        const QString language = i18n.code();
        for (const QString& lang :
            { u"de"_qs, u"en"_qs, u"es"_qs, u"fr"_qs, u"ja"_qs, u"zh-Hans"_qs, u"zh-Hant"_qs }) {
            i18n.loadNow(lang);
            vt::test::await(running->controller().toggleMicrophone());
            const QString people = i18n.t(u"group.callPeople"_qs, { { u"n"_qs, u"3"_qs } });
            QTRY_VERIFY2(textOf(u"groupCallMiniBarStatus"_qs).startsWith(people), qPrintable(lang));
            QVERIFY2(!item(u"groupCallMiniBarStatus"_qs)->property("truncated").toBool(),
                qPrintable(lang));
            QVERIFY2(!item(u"groupCallMiniBarTitle"_qs)->property("truncated").toBool(),
                qPrintable(lang));
        }
        i18n.loadNow(language);
        w->screenshot(u"group-call-back-pill-"_qs + QString::number(width));

        // The pill's tap: the page again, on the same call, joined once.
        const qsizetype sessions = api().callsOf(u"session"_qs).size();
        QVERIFY(click(u"groupCallMiniBarTitle"_qs));
        QTRY_COMPARE(router().depth(), depth);
        QTRY_VERIFY(host().pageOpen());
        QTRY_VERIFY(!item(u"groupCallMiniBar"_qs));
        QTRY_VERIFY(item(u"group-call-member-"_qs + kBob));
        QCOMPARE(host().sessionFor(kGroup), running);
        QCOMPARE(api().callsOf(u"session"_qs).size(), sessions);

        QTRY_VERIFY(w->settled());
        QTest::keyClick(&w->window, Qt::Key_Back);
        QTRY_COMPARE(router().depth(), depth - 1);
        QTRY_VERIFY(item(u"groupCallMiniBar"_qs));
        QCOMPARE(host().session(), running);
        QVERIFY(click(u"group-call-mini-hangup"_qs));
        QTRY_VERIFY(!host().session());
        QTRY_VERIFY(!item(u"groupCallMiniBar"_qs));
        QTRY_COMPARE(api().callsOf(u"leave"_qs).size(), 1);
        QCOMPARE(router().depth(), depth - 1);
    }

    // With nothing under the page, Escape has nowhere to go: the page and the call stay, and
    // the hang-up still ends the call.
    void escapeWithNothingUnderLeavesHangupWorking()
    {
        setMembers({ roomMember(kBob, u"pub-b"_qs, { u"mic"_qs }) });
        show(true, 1280);
        router().go(pageLocation(kGroup, u"产品小组"_qs));
        QTRY_VERIFY(item(u"group-call-member-"_qs + kBob));
        QCOMPARE(router().depth(), 1);
        QTRY_VERIFY(w->settled());
        QTest::keyClick(&w->window, Qt::Key_Escape);
        QTRY_VERIFY(host().pageOpen());
        negativeCheckPause(200); // a queued close would have run by now
        QCOMPARE(router().depth(), 1);
        QVERIFY(host().sessionFor(kGroup));
        QVERIFY(click(u"group-call-hangup"_qs));
        QTRY_VERIFY(!host().session());
        QTRY_COMPARE(api().callsOf(u"leave"_qs).size(), 1);
    }

    // A page without a group id, or for a conversation that is no known group (another
    // group, a one-to-one chat), joins nothing, leaves the running call alone and closes.
    void emptyIdLeavesTheCallAlone_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("no id") << QString();
        QTest::newRow("unknown group") << u"group-99"_qs;
        QTest::newRow("one-to-one chat") << kBob;
    }
    void emptyIdLeavesTheCallAlone()
    {
        QFETCH(QString, id);
        openJoined(true, 1280);
        GroupCallSession* running = host().sessionFor(kGroup);
        QVERIFY(router().pop());
        QTRY_VERIFY(!host().pageOpen());
        const int depth = router().depth();
        const int sessions = int(api().callsOf(u"session"_qs).size());
        router().push(pageLocation(id, u"Team"_qs));
        QCOMPARE(router().depth(), depth + 1);
        QTRY_COMPARE(router().depth(), depth);
        QCOMPARE(host().session(), running);
        QVERIFY(!running->hasEnded());
        QVERIFY(!host().pageOpen());
        QCOMPARE(api().callsOf(u"session"_qs).size(), sessions);
        QVERIFY(api().callsOf(u"leave"_qs).isEmpty());

        // Over the running call's page, the refused page goes and the call's page stays open.
        router().push(pageLocation(kGroup, u"产品小组"_qs));
        QTRY_VERIFY(host().pageOpen());
        QTRY_VERIFY(w->settled());
        router().push(pageLocation(id, u"Team"_qs));
        QTRY_COMPARE(router().depth(), depth + 1);
        QTRY_VERIFY(w->settled());
        QTest::qWait(50);
        QVERIFY(host().pageOpen());
        QCOMPARE(host().session(), running);

        // Escape reaches the call's page again once the refused page has gone.
        QTest::keyClick(&w->window, Qt::Key_Escape);
        QTRY_COMPARE(router().depth(), depth);
        QTRY_VERIFY(!host().pageOpen());
        QCOMPARE(host().session(), running);
    }

    // A failed join shows why with retry and back: retry joins the same controller anew,
    // back ends the call and closes the page.
    void failedRetryAndBack()
    {
        api().failures[u"session"_qs].push_back(
            SfuFailure(SfuFailureKind::rejected, u"房间已满"_qs, std::nullopt, u"session"_qs));
        setMembers({ roomMember(kBob, u"pub-b"_qs, { u"mic"_qs }) });
        show(false, 420);
        const int depth = router().depth();
        router().push(pageLocation(kGroup, u"产品小组"_qs));
        QTRY_VERIFY(item(u"groupCallFailedView"_qs));
        QCOMPARE(textOf(u"groupCallSubtitle"_qs), f->tr("group.callNotConnected"));
        QCOMPARE(textOf(u"groupCallFailedTitle"_qs), f->tr("group.callFailed"));
        QCOMPARE(textOf(u"groupCallError"_qs), f->tr("group.callFailedReason"));
        QCOMPARE(item(u"group-call-mic"_qs)->property("active").toBool(), false);
        GroupCallController* first = &host().sessionFor(kGroup)->controller();

        QVERIFY(click(u"groupCallRetry"_qs));
        QTRY_COMPARE(host().sessionFor(kGroup)->view().phase, SfuRoomPhase::joined);
        QCOMPARE(&host().sessionFor(kGroup)->controller(), first);
        QTRY_VERIFY(item(u"group-call-member-"_qs + kBob));

        api().failures[u"session"_qs].push_back(
            SfuFailure(SfuFailureKind::rejected, u"房间已满"_qs, std::nullopt, u"session"_qs));
        // The page that closes itself here goes after the next one is pushed: the new
        // failed call stays on its page instead of being ended as unwatched.
        vt::test::await(host().end());
        QTRY_COMPARE(router().depth(), depth);
        router().push(pageLocation(kGroup, u"产品小组"_qs));
        QTRY_VERIFY(item(u"groupCallFailedView"_qs));
        QTRY_COMPARE(controller()->phase(), u"failed"_qs);
        QVERIFY(click(u"groupCallBack"_qs));
        QTRY_COMPARE(router().depth(), depth);
        QVERIFY(!host().session());
    }

    // Joining while the call service is down: an English page reads English only, with a
    // heading for the failure instead of the joining text; a live call whose connection is
    // lost for good says so.
    void sfuDownReadsInTheUsersLanguage()
    {
        const QString down = u"SFU 不可用：Janus 连不上"_qs;
        api().failures[u"session"_qs].push_back(
            SfuFailure(SfuFailureKind::unknownOutcome, down, 4005, u"session"_qs));
        show(true, 1280);
        router().push(pageLocation(kGroup, u"产品小组"_qs));
        QTRY_VERIFY(item(u"groupCallFailedView"_qs));
        const QString joining = f->tr("group.callJoining");
        for (const QString& name :
            { u"groupCallSubtitle"_qs, u"groupCallFailedTitle"_qs, u"groupCallError"_qs }) {
            const QString text = textOf(name);
            QVERIFY2(!text.isEmpty(), qPrintable(name));
            QVERIFY2(text != joining, qPrintable(name + u": "_qs + text));
            const bool chinese = std::any_of(text.begin(), text.end(),
                [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
            QVERIFY2(!chinese, qPrintable(name + u": "_qs + text));
        }
        QCOMPARE(textOf(u"groupCallFailedTitle"_qs), f->tr("group.callFailed"));
        QCOMPARE(controller()->error(), down);

        // The same page in simplified Chinese shows the room's own reason.
        f->container->get<AppI18n>().loadNow(u"zh-Hans"_qs);
        QTRY_COMPARE(textOf(u"groupCallError"_qs), down);
        f->container->get<AppI18n>().loadNow(u"en"_qs);

        setMembers({ roomMember(kBob, u"pub-b"_qs, { u"mic"_qs }) });
        QVERIFY(click(u"groupCallRetry"_qs));
        QTRY_COMPARE(controller()->phase(), u"joined"_qs);
        QVERIFY(!item(u"groupCallFailedView"_qs));

        // The live call's connection goes and no new session can be made: the page says the
        // connection is lost instead of showing a call that still looks live.
        FakePeerConnection* publish = nullptr;
        for (const QString& line : std::as_const(parts->pcs->log)) {
            if (line.contains(u":prepare"_qs)) {
                publish = parts->pcs->made.value(line.section(u':', 0, 0).toInt());
            }
        }
        QVERIFY(publish);
        api().failures[u"session"_qs].push_back(
            SfuFailure(SfuFailureKind::unknownOutcome, down, 4005, u"session"_qs));
        publish->fail();
        QTRY_VERIFY(item(u"groupCallFailedView"_qs));
        QCOMPARE(textOf(u"groupCallFailedTitle"_qs), f->tr("group.callLost"));
        QCOMPARE(textOf(u"groupCallSubtitle"_qs), f->tr("group.callNotConnected"));
        QCOMPARE(textOf(u"groupCallError"_qs), f->tr("group.callFailedReason"));
    }

    // The members sheet counts those in the call and lists the whole group, carol not in it.
    void membersSheet()
    {
        setMembers({ roomMember(kBob, u"pub-b"_qs, { u"mic"_qs }) });
        show(true, 1280);
        router().push(pageLocation(kGroup, u"产品小组"_qs));
        QTRY_VERIFY(item(u"group-call-member-"_qs + kBob));
        QQuickItem* sheet = sheetOpenedBy([this] { return click(u"group-call-members"_qs); });
        QVERIFY(sheet);
        QCOMPARE(textOf(u"groupCallMembersTitle"_qs),
            f->tr("group.callMembersTitle").replace(u"{n}"_qs, u"2"_qs));
        QTRY_VERIFY(item(u"group-call-member-row-"_qs + kCarol, sheet));
        const auto statusOf = [&](const QString& id) {
            QQuickItem* row = item(u"group-call-member-row-"_qs + id, sheet);
            QQuickItem* status = row ? item(u"groupCallMemberStatus"_qs, row) : nullptr;
            return status ? status->property("text").toString() : QString();
        };
        QCOMPARE(statusOf(kCarol), f->tr("group.callNotJoined"));
        QCOMPARE(statusOf(kBob), f->tr("call.micOnState"));
        QMetaObject::invokeMethod(lastPopup, "close");
        QTRY_VERIFY(!f->container->get<Dialogs>().currentPopup());
    }

    // A right click on the header opens the room's diagnostics: both sessions, the
    // subscriptions, the timeline; copy puts the room's summary on the clipboard.
    void diagnosticsSheet()
    {
        openJoined(true, 1280);
        QQuickItem* sheet
            = sheetOpenedBy([this] { return click(u"groupCallTitle"_qs, Qt::RightButton); });
        QVERIFY(sheet);
        QQuickItem* room = item(u"groupDiagRoom"_qs, sheet);
        QVERIFY(room);
        auto* model = sheet->property("model").value<GroupCallDiagnosticsModel*>();
        QVERIFY(model);
        QVERIFY2(
            model->room().at(1).endsWith(u"pub-1 ｜ rec-1"_qs), qPrintable(model->room().at(1)));
        QCOMPARE(model->subscriptions().size(), 2);
        QVERIFY(model->timeline().size() > 1);

        // A failure recorded while the sheet is open shows at once, marked.
        SfuRoom& r = host().sessionFor(kGroup)->controller().room();
        r.trace().record(u"心跳失败"_qs, true);
        QTRY_VERIFY(model->timeline().constLast().toMap().value(u"failure"_qs).toBool());

        f->toasts.clear();
        QVERIFY(click(u"groupDiagCopy"_qs, Qt::LeftButton, sheet));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), r.diagnostics().summary());
        QTRY_VERIFY(f->toasts.contains(f->tr("call.diagCopied")));
        QVERIFY(click(u"groupDiagClose"_qs, Qt::LeftButton, sheet));
        QTRY_VERIFY(!f->container->get<Dialogs>().currentPopup());
    }

    // With VT_SCREENSHOT_DIR set: the wall, the speaker view and a shared screen at two
    // widths in the screenshot languages.
    void gallery()
    {
        if (qEnvironmentVariableIsEmpty("VT_SCREENSHOT_DIR")) {
            QSKIP("pictures only with VT_SCREENSHOT_DIR");
        }
        for (const QString& lang : screenshotLanguages()) {
            for (const int width : { 1280, 420 }) {
                f->container->get<AppI18n>().loadNow(lang);
                const QString tag = u"group-call-"_qs + lang + u"-"_qs + QString::number(width);
                openJoined(width > 900, width);
                w->screenshot(tag + u"-wall"_qs);
                carolSpeaks();
                QTRY_VERIFY(item(u"groupCallSpeakerView"_qs));
                w->screenshot(tag + u"-speaker"_qs);
                bobShares();
                QTRY_VERIFY(item(u"groupCallScreenView"_qs));
                w->screenshot(tag + u"-screen"_qs);
                QQuickItem* sheet
                    = sheetOpenedBy([this] { return click(u"group-call-members"_qs); });
                QVERIFY(sheet);
                w->screenshot(tag + u"-members"_qs);
                QMetaObject::invokeMethod(lastPopup, "close");
                QTRY_VERIFY(!f->container->get<Dialogs>().currentPopup());
                sheet = sheetOpenedBy(
                    [this] { return click(u"groupCallTitle"_qs, Qt::RightButton); });
                QVERIFY(sheet);
                w->screenshot(tag + u"-diagnostics"_qs);
                QMetaObject::invokeMethod(lastPopup, "close");
                QTRY_VERIFY(!f->container->get<Dialogs>().currentPopup());
                cleanup();
                init();
            }
        }
    }
};

VT_TEST_MAIN(TestGroupCallPage)
#include "test_group_call_page.moc"
