// A screen that another member shares, on alice's group-call page, over the real SFU (Janus
// behind the demo backend) inside the test's network namespace: bob and carol are the demo
// backend's bots, bob shares a test picture, and alice's stage draws it in its video view.
// The engine's clock is walked on with the real time.
#include "live_group_call_fixture.h"
#include "screen_window.h"
#include "test_main.h"

#include "core/ui/desktop_flags.h"
#include "domain/group_call/group_call_session_host.h"
#include "domain/group_call/sfu_room.h"

#include <QVideoFrame>
#include <QVideoSink>

using namespace vt;
using namespace vt::test;

namespace {

constexpr int kScreenMediaWaitMs = 30'000;

// The pictures a video output's sink received, counted as they come. The count is let go of
// when the sink changes and when the count goes, so a late picture writes nothing.
struct Frames {
    QPointer<QVideoSink> sink;
    QMetaObject::Connection counting;
    int count = 0;
    QSize size;

    Frames() = default;
    Frames(const Frames&) = delete;
    Frames& operator=(const Frames&) = delete;
    ~Frames() { QObject::disconnect(counting); }

    void watch(QQuickItem* output)
    {
        auto* next = output ? output->property("videoSink").value<QVideoSink*>() : nullptr;
        if (next == sink) {
            return;
        }
        QObject::disconnect(counting);
        sink = next;
        if (sink) {
            counting = QObject::connect(
                sink, &QVideoSink::videoFrameChanged, sink, [this](const QVideoFrame& frame) {
                    if (frame.isValid()) {
                        ++count;
                        size = frame.size();
                    }
                });
        }
    }
};

} // namespace

class TestGroupCallScreenLive : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveGroupCallFixture> f;
    std::unique_ptr<ScreenWindow> w;

    DemoSfuBots& bots() { return f->bots(); }
    GroupCallSessionHost& host() { return f->host(); }

    // The stage shows a remote screen.
    [[nodiscard]] bool onScreen() const { return w->find(u"groupCallScreenView"_qs) != nullptr; }
    [[nodiscard]] QQuickItem* screenOutput() const
    {
        QQuickItem* view = w->find(u"groupCallScreenVideo"_qs);
        return view ? w->find(u"callVideoOutput_screen"_qs, view) : nullptr;
    }

    // Alice on group-1's page with bob and carol, both heard through the SFU.
    void joinWithBots()
    {
        QVERIFY(f->bobAndCarolJoin(kScreenMediaWaitMs));
        AppRouter& router = f->router();
        router.push(router.locationOf(u"/message/group/call"_qs,
            { { u"id"_qs, u"group-1"_qs }, { u"name"_qs, u"产品小组"_qs } }));
        QTRY_VERIFY_WITH_TIMEOUT(f->threeInTheCall(), kScreenMediaWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<SfuRoomView>();
        qRegisterMetaType<SfuIncomingMedia>();
    }

    void init()
    {
        if (!JanusProcess::installed()) {
            QSKIP("janus is not installed");
        }
        // A silent tone as alice's microphone: the bots are the voices here.
        f = std::make_unique<LiveGroupCallFixture>(u"wave=silence"_qs);
        QVERIFY2(f->janusStarted, qPrintable(f->janusError));
        f->container->get<DesktopFlags>().setFeatures(true);
        w = std::make_unique<ScreenWindow>(*f->container);
        QVERIFY(w->showApp(1280));
        QTRY_VERIFY(w->settled());
    }

    void cleanup()
    {
        if (f) {
            f->endCall();
        }
        w.reset();
        f.reset();
    }

    // Bob shares moving bars: alice's stage turns to the screen with bob's chip, and the
    // pictures reach its video view, fitted inside.
    void remoteScreenReachesTheStage()
    {
        joinWithBots();
        QCOMPARE(bots().share(u"bob"_qs, u"group-1"_qs), u"sharing"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(), kScreenMediaWaitMs);
        QQuickItem* chip = w->find(u"groupCallSharerChip"_qs);
        QVERIFY(chip);
        const QString sharing = f->tr("group.callIsSharing").replace(u"{name}"_qs, u"王博"_qs);
        bool named = false;
        for (QQuickItem* i : chip->findChildren<QQuickItem*>()) {
            named = named || i->property("text").toString() == sharing;
        }
        QVERIFY2(named, qPrintable(sharing));

        Frames frames;
        QTRY_VERIFY_WITH_TIMEOUT(screenOutput(), kScreenMediaWaitMs);
        QQuickItem* output = screenOutput();
        // Contain: the whole picture inside the view, never cropped.
        QCOMPARE(output->property("fillMode").toInt(), 1); // VideoOutput.PreserveAspectFit
        frames.watch(output);
        QVERIFY(frames.sink);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count > 3, kScreenMediaWaitMs);
        QCOMPARE(frames.size, QSize(640, 360));

        // Bob's bot leaves: the screen goes with him and the view lets go of its sink.
        QVERIFY(bots().leave(u"bob"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(!onScreen(), kScreenMediaWaitMs);
        QTRY_VERIFY(!screenOutput());
    }

    // Carol's screen stands still: after 8 s without a new picture it is withdrawn (the stage
    // leaves the screen and alice is told); once it moves again it is back, with pictures.
    void frozenScreenIsWithdrawnAndComesBack()
    {
        joinWithBots();
        QCOMPARE(bots().share(u"carol"_qs, u"group-1"_qs), u"sharing"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(), kScreenMediaWaitMs);
        Frames first;
        QTRY_VERIFY_WITH_TIMEOUT(screenOutput(), kScreenMediaWaitMs);
        first.watch(screenOutput());
        QTRY_VERIFY_WITH_TIMEOUT(first.count > 0, kScreenMediaWaitMs);

        f->toasts.clear();
        QVERIFY(bots().holdScreen(u"carol"_qs, true));
        const QString lost = f->tr("group.callShareLost").replace(u"{name}"_qs, u"李卡洛"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(!onScreen(), kScreenMediaWaitMs);
        QTRY_VERIFY(f->toasts.contains(lost));

        QVERIFY(bots().holdScreen(u"carol"_qs, false));
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(), kScreenMediaWaitMs);
        Frames again;
        QTRY_VERIFY_WITH_TIMEOUT(screenOutput(), kScreenMediaWaitMs);
        again.watch(screenOutput());
        QTRY_VERIFY_WITH_TIMEOUT(again.count > 0, kScreenMediaWaitMs);
    }
};

VT_TEST_MAIN(TestGroupCallScreenLive)
#include "test_group_call_screen_live.moc"
