// The group-call banner and mini bar in the routed main window of alice's client, composed as
// the app composes it: the demo backend's bots start group-1's call and its "sfuRoom" event
// reaches the real presence tracker over the websocket; the session host makes its calls on
// the room's stand-ins.
#include "../../domain/group_call/sfu_room_fakes.h"
#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "demo_sfu_bots.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/group_call/group_call_session_host.h"
#include "domain/group_call/sfu_room_factory.h"
#include "domain/session/startup_hooks.h"
#include "features/group_call_overlay/group_call_overlay_services.h"

#include <QQuickItem>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const QString kGroupName = QStringLiteral("产品小组");

} // namespace

class TestGroupCallOverlayScreens : public QObject {
    Q_OBJECT

    // The room's stand-ins, made with the fixture's clock.
    std::unique_ptr<FakeSfuApi> api;
    std::unique_ptr<FakeLocalMedia> media;
    std::shared_ptr<FakePeerConnection::Shared> pcs;
    std::unique_ptr<ComposedFixture> f;

    DemoSfuBots& bots() { return *DemoSfuBots::of(f->demo); }
    GroupCallSessionHost& host() { return f->container->get<GroupCallSessionHost>(); }

    [[nodiscard]] static QString language()
    {
        return qEnvironmentVariable("VT_SCREENSHOT_LANG", QStringLiteral("en"));
    }

    // Clicks the middle of the visible item named `name` once it stands still.
    static bool click(ScreenWindow& w, const QString& name)
    {
        const std::optional<QPointF> at = settledCentre([&] { return w.find(name); });
        if (!at) {
            qWarning().noquote() << "not found:" << name;
            return false;
        }
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, at->toPoint());
        return true;
    }

    // The item named `name` is on screen, fully faded in.
    static bool shownItem(ScreenWindow& w, const QString& name)
    {
        QQuickItem* item = w.find(name);
        return item && qFuzzyCompare(item->opacity(), 1.0);
    }

    void showWindow(ScreenWindow& w, int width)
    {
        f->container->get<DesktopFlags>().setFeatures(true);
        f->container->get<DesktopFlags>().setShell(true);
        QVERIFY(w.showApp(width));
        QTRY_VERIFY(w.settled());
    }

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(
            QRegularExpression(QStringLiteral("Vantorell/(GroupCallOverlay|Shell)/")));
        f = std::make_unique<ComposedFixture>([this](ComposedFixture& c) {
            api = std::make_unique<FakeSfuApi>(*c.clock);
            media = std::make_unique<FakeLocalMedia>();
            pcs = std::make_shared<FakePeerConnection::Shared>();
            // Alice and bob are in the room the fake control plane describes.
            api->state.members = { { QStringLiteral("10001"), QStringLiteral("pub-a"),
                                       { QStringLiteral("mic") }, false },
                { QStringLiteral("10002"), QStringLiteral("pub-b"), { QStringLiteral("mic") },
                    false } };
            api->state.epoch = 1;
            auto shared = pcs;
            c.container->override<SfuRoomFactory>(std::make_unique<SfuRoomFactory>(
                *api,
                [shared] {
                    auto pc
                        = std::make_unique<FakePeerConnection>(shared, int(shared->made.size()));
                    shared->made << pc.get();
                    return std::unique_ptr<SfuPeerConnection>(std::move(pc));
                },
                *media, *c.clock, [] { return QStringLiteral("10001"); },
                [](const SfuFailure&) {}));
        });
        f->start();
        // The start-up steps the app runs once the session stands.
        for (const StartupHooks::Step& step :
            f->container->get<StartupHooks>().steps(StartupHooks::Stage::Running)) {
            if (step.name == u"groupCallSync" || step.name == u"groupCallPushHost") {
                vt::test::await(step.run());
            }
        }
    }
    void cleanup()
    {
        bots().leaveAll();
        if (host().session()) {
            vt::test::await(host().end());
        }
        f.reset();
        pcs.reset();
        media.reset();
        api.reset();
    }

    // Bob starts group-1's call: alice's window shows the invitation; Join opens the call's
    // page with the group's id and name and the card goes. Closing the page leaves the pill,
    // whose hang-up ends the call.
    void bannerJoinAndPill_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 420;
    }
    void bannerJoinAndPill()
    {
        QFETCH(int, width);
        const QString suffix = QStringLiteral("-%1-%2").arg(language()).arg(width);
        ScreenWindow w(*f->container);
        showWindow(w, width);
        QVERIFY(!w.find(QStringLiteral("groupCallBanner")));
        // Neither view is built before it has something to show.
        QVERIFY(vt::test::findItem(w.window.contentItem(), QStringLiteral("groupCallBannerLayer")));
        const auto built = [&w](const QString& layer) {
            QQuickItem* loader = vt::test::findItem(w.window.contentItem(), layer);
            return loader && loader->property("item").value<QObject*>() != nullptr;
        };
        QVERIFY(!built(QStringLiteral("groupCallBannerLayer")));
        QVERIFY(!built(QStringLiteral("groupCallMiniBarLayer")));

        QCOMPARE(bots().join({ QStringLiteral("bob") }, productGroup), QStringLiteral("joining 1"));
        QTRY_VERIFY(shownItem(w, QStringLiteral("groupCallBanner")));
        QCOMPARE(w.find(QStringLiteral("groupCallBannerTitle"))->property("text").toString(),
            kGroupName);
        const QString hint
            = w.find(QStringLiteral("groupCallBannerHint"))->property("text").toString();
        QVERIFY2(hint.startsWith(f->container->get<AppI18n>()
                                     .t(QStringLiteral("group.callLiveHint"))
                                     .section(QStringLiteral("{name}"), 0, 0)),
            qPrintable(hint));
        w.screenshot(QStringLiteral("group-call-banner") + suffix);
        // Under the desktop frame the card covers none of the list's controls.
        const auto overlaps = [&w](const QString& cover, const QString& control) {
            QQuickItem* a = w.find(cover);
            QQuickItem* b = w.find(control);
            return a && b
                && a->mapRectToScene(a->boundingRect())
                       .intersects(b->mapRectToScene(b->boundingRect()));
        };
        const QStringList controls { QStringLiteral("columnSearch"),
            QStringLiteral("columnAddMenu") };
        if (width >= 900) {
            for (const QString& control : controls) {
                QVERIFY2(w.find(control), qPrintable(control));
                QVERIFY2(
                    !overlaps(QStringLiteral("groupCallBanner"), control), qPrintable(control));
            }
        }

        const QString callId
            = f->container->get<GroupCallPresenceTracker>().liveIn(productGroup)->callId;
        QVERIFY(click(w, QStringLiteral("groupCallBannerJoin")));
        QTRY_COMPARE(f->top(), groupCallPageLocation(productGroup, kGroupName));
        QVERIFY(f->container->get<GroupCallPresenceTracker>().isDismissed(callId));
        QTRY_VERIFY(!w.find(QStringLiteral("groupCallBanner")));

        // The call runs on after its page closed (as the page opens and closes the host).
        GroupCallSession* session = vt::test::await(host().openPage(productGroup, kGroupName));
        QVERIFY(session);
        QTRY_COMPARE(session->view().phase, SfuRoomPhase::joined);
        QVERIFY(f->router().pop());
        host().closePage();
        QTRY_VERIFY(w.find(QStringLiteral("groupCallMiniBar")));
        QVERIFY(built(QStringLiteral("groupCallBannerLayer")));
        QVERIFY(built(QStringLiteral("groupCallMiniBarLayer")));
        QCOMPARE(w.find(QStringLiteral("groupCallMiniBarTitle"))->property("text").toString(),
            kGroupName);
        QTRY_VERIFY(w.find(QStringLiteral("groupCallMiniBarBack")));
        w.screenshot(QStringLiteral("group-call-pill") + suffix);
        if (width >= 900) {
            for (const QString& control : controls) {
                QVERIFY2(
                    !overlaps(QStringLiteral("groupCallMiniBar"), control), qPrintable(control));
            }
        }

        // Dragged by its body towards the middle of the window; a tap goes back to the page.
        QQuickItem* pill = w.find(QStringLiteral("groupCallMiniBar"));
        const QPointF from = pill->mapToScene(QPointF(pill->width() / 3, pill->height() / 2));
        const qreal y = pill->y();
        const qreal down = from.y() < w.window.height() / 2.0 ? 1 : -1;
        QTest::mousePress(&w.window, Qt::LeftButton, {}, from.toPoint());
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(&w.window, (from + QPointF(0, down * 20 * step)).toPoint());
        }
        QTest::mouseRelease(
            &w.window, Qt::LeftButton, {}, (from + QPointF(0, down * 200)).toPoint());
        QTRY_VERIFY(std::abs(pill->y() - y) > 100);
        QCOMPARE(f->router().depth(), 1); // a drag is no tap

        // The hang-up ends the call and the pill goes.
        QVERIFY(click(w, QStringLiteral("group-call-mini-hangup")));
        QTRY_VERIFY(!host().session());
        QTRY_VERIFY(!w.find(QStringLiteral("groupCallMiniBar")));
        QTRY_COMPARE(api->callsOf(QStringLiteral("leave")).size(), 1);
        QCOMPARE(f->router().depth(), 1);
    }

    // The language is switched while the call runs behind the pill:
    // the pill's status line and its way back are in the new language at once.
    void pillFollowsTheLanguage()
    {
        AppI18n& i18n = f->container->get<AppI18n>();
        const QString to
            = i18n.code() == u"zh-Hans" ? QStringLiteral("en") : QStringLiteral("zh-Hans");
        const QHash<QString, QString> table
            = AppI18n::readTable(QStringLiteral(":/assets/i18n/") + to + QStringLiteral(".json"));
        const QString twoInTheCall = AppI18n::substitute(
            table.value(QStringLiteral("group.callPeople")), { { QStringLiteral("n"), 2 } });
        ScreenWindow w(*f->container);
        showWindow(w, 1280);
        QCOMPARE(bots().join({ QStringLiteral("bob") }, productGroup), QStringLiteral("joining 1"));
        GroupCallSession* session = vt::test::await(host().openPage(productGroup, kGroupName));
        QVERIFY(session);
        QTRY_COMPARE(session->memberCount(), 2);
        host().closePage();
        QTRY_VERIFY(w.find(QStringLiteral("groupCallMiniBar")));
        const auto text = [&w](const char* name) {
            QQuickItem* item = w.find(QString::fromLatin1(name));
            return item ? item->property("text").toString() : QString();
        };
        QTRY_COMPARE(text("groupCallMiniBarStatus"),
            i18n.t(QStringLiteral("group.callPeople"), { { QStringLiteral("n"), 2 } }));

        // As the language page's choice does.
        vt::test::await(f->container->get<LocaleController>().setLocale(to));
        QCOMPARE(i18n.code(), to);
        QTRY_COMPARE(text("groupCallMiniBarStatus"), twoInTheCall);
        QCOMPARE(text("groupCallMiniBarBack"), table.value(QStringLiteral("group.callReturn")));
        QCOMPARE(text("groupCallMiniBarTitle"), kGroupName);
        w.screenshot(QStringLiteral("group-call-pill-language-") + to);
    }

    // The invitation on a 420 window in each language: its hint shows whole beside the wider
    // buttons of German and French, the card growing to hold it.
    void bannerWholeInEveryLanguage_data() { addLanguageRows(); }
    void bannerWholeInEveryLanguage()
    {
        QFETCH(QString, language);
        f->container->get<AppI18n>().loadNow(language);
        ScreenWindow w(*f->container);
        showWindow(w, 420);
        QCOMPARE(bots().join({ QStringLiteral("bob") }, productGroup), QStringLiteral("joining 1"));
        QTRY_VERIFY(shownItem(w, QStringLiteral("groupCallBanner")));
        const QStringList cut = cutTexts(w.find(QStringLiteral("groupCallBanner")));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    }

    // Nobody answers: the card goes by itself after 20 s on the clock, and the same call is
    // not offered again.
    void bannerGoesByItself()
    {
        ScreenWindow w(*f->container);
        showWindow(w, 1280);
        QCOMPARE(bots().join({ QStringLiteral("bob") }, productGroup), QStringLiteral("joining 1"));
        QTRY_VERIFY(shownItem(w, QStringLiteral("groupCallBanner")));
        f->clock->advance(19'000);
        QVERIFY(w.find(QStringLiteral("groupCallBanner")));
        f->clock->advance(1'000);
        QTRY_VERIFY(!w.find(QStringLiteral("groupCallBanner")));
        // Carol joins the same call: its next event offers nothing.
        auto& tracker = f->container->get<GroupCallPresenceTracker>();
        QCOMPARE(
            bots().join({ QStringLiteral("carol") }, productGroup), QStringLiteral("joining 1"));
        QTRY_COMPARE(tracker.liveIn(productGroup)->members.value_or(0), qint64(2));
        negativeCheckPause(300);
        QVERIFY(!w.find(QStringLiteral("groupCallBanner")));
        QCOMPARE(f->router().depth(), 1);
    }
};

VT_TEST_MAIN(TestGroupCallOverlayScreens)
#include "test_group_call_overlay_screens.moc"
