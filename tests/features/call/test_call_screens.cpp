// The call screens in the routed main window of a client of the demo backend, composed as the
// app composes it, with the real call controller and an engine that paints test pictures.
// Clicks go through the real window on a virtual X display.
#include "call_fixture.h"
#include "child_guard.h"
#include "frame_call_engine.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/platform/desktop_capture_sources.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "domain/session/session_guard_feed.h"
#include "features/call/call_page_controller.h"
#include "features/call/call_page_host.h"
#include "features/call/screen_share_picker.h"
#include "screen_window.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QRasterWindow>

using namespace vt;
using namespace vt::test;

class TestCallScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<CallFixture> f;
    std::shared_ptr<CallClient> a; // alice, no window
    std::shared_ptr<CallClient> b; // bob, whose window the test looks at
    std::unique_ptr<ScreenWindow> w;
    QList<ToastNotice> notices; // bob's toasts, with their actions
    int pushes = 0;
    int pops = 0;

    static FrameCallEngine& engine(const CallClient& c)
    {
        return *qobject_cast<FrameCallEngine*>(c.media);
    }
    AppRouter& router() const { return b->c->get<AppRouter>(); }

    // Bob's main window, with desktop features on or off.
    void open(bool desktop, int width = 1280)
    {
        b->c->get<DesktopFlags>().setFeatures(desktop);
        w = std::make_unique<ScreenWindow>(*b->c);
        QVERIFY(w->showApp(width));
        QTRY_VERIFY(w->settled());
    }

    QQuickItem* item(const QString& name, QQuickItem* under = nullptr) const
    {
        return w->find(name, under);
    }

    // Clicks the middle of the item named `name` once the page has settled.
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

    QString textOf(const QString& name) const
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }

    // How many pixels of the window are close to `colour`.
    int pixelsLike(const QColor& colour) const
    {
        const QImage shot = w->window.grabWindow();
        int n = 0;
        for (int y = 0; y < shot.height(); y += 4) {
            for (int x = 0; x < shot.width(); x += 4) {
                const QColor p = shot.pixelColor(x, y);
                n += std::abs(p.red() - colour.red()) < 24
                        && std::abs(p.green() - colour.green()) < 24
                        && std::abs(p.blue() - colour.blue()) < 24
                    ? 1
                    : 0;
            }
        }
        return n;
    }

    // Alice calls Bob; Bob's window shows the incoming call.
    void ring(int type)
    {
        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, type, true));
        QTRY_COMPARE(b->phase(), CallPhase::incoming);
        QTRY_COMPARE(router().path(), CallPageHost::kRoute);
        if (w) {
            QTRY_VERIFY(item(u"callAnswer"_qs));
        }
    }

    // ... and Bob answers with a click; both sides are connected.
    void answer()
    {
        QVERIFY(click(u"callAnswer"_qs));
        QTRY_COMPARE(b->phase(), CallPhase::connected);
        QTRY_COMPARE(a->phase(), CallPhase::connected);
    }

    // A call of `type` answered, its page alone in a small window as the call window shows it.
    void showSmallWindow(int type)
    {
        ring(type);
        vt::test::await(b->calls().accept());
        QTRY_COMPARE(b->phase(), CallPhase::connected);
        ServiceContainer& c = *b->c;
        auto* view = new CallPageController(CallPageServices { b->calls(), c.get<CallMediaEngine>(),
            c.get<AppI18n>(), c.get<NoticeBus>(), c.get<Dialogs>(), c.get<ScreenSharePicker>(),
            c.get<MediaSaver>(), c.get<Clock>() });
        w = std::make_unique<ScreenWindow>(c);
        QVERIFY(w->show("import QtQuick\nimport Vantorell.Call\nCallDesktopPage {\n"
                        "    required property CallPageController controller\n"
                        "    view: controller\n    pip: true\n    pipOffered: true\n}\n",
            320, { { u"controller"_qs, QVariant::fromValue(view) } }, 180));
        view->setParent(w->root);
    }

    // The content of the sheet that opens while `act` runs.
    QQuickItem* sheetOpenedBy(const std::function<bool()>& act)
    {
        Dialogs& dialogs = b->c->get<Dialogs>();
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

    bool clickIn(QQuickItem* under, const QString& name)
    {
        const std::optional<QPointF> at = settledCentre([&] { return item(name, under); });
        if (!at) {
            qWarning().noquote() << "not found in sheet:" << name;
            return false;
        }
        QTest::mouseClick(&w->window, Qt::LeftButton, {}, at->toPoint());
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs) {
            QSKIP("needs a display (runs under xvfb-run)");
        }
    }

    void init()
    {
        f = std::make_unique<CallFixture>();
        f->engineFactory = [](ServiceContainer&) { return std::make_unique<FrameCallEngine>(); };
        a = f->client(alice, u"alice"_qs);
        b = f->client(bob, u"bob"_qs);
        // Bob's window is past start-up: the router shows the home shell, not the splash.
        b->c->get<SessionGuardFeed>();
        b->c->get<SessionStore>().markReady();
        QTRY_VERIFY(router().path() != u"/splash"_qs);
        notices.clear();
        pushes = 0;
        pops = 0;
        NoticeBus& bus = b->c->get<NoticeBus>();
        connect(&bus, &NoticeBus::noticePosted, this, [this](const AppNotice& n) {
            if (const auto* t = std::get_if<ToastNotice>(&n)) {
                notices << *t;
            }
        });
        connect(&router(), &Router::navigated, this, [this](Router::Change change) {
            if (change == Router::Push && router().path() == CallPageHost::kRoute) {
                ++pushes;
            }
            pops += change == Router::Pop ? 1 : 0;
        });
    }
    void cleanup()
    {
        w.reset();
        a.reset();
        b.reset();
        f.reset();
    }

    // An incoming video call pushes the call page once, with hang-up and answer; answering
    // shows the peer's picture big and the own one small, and the clock; the peer's hang-up
    // pops the page once and the controller is idle again.
    void incomingVideoCall()
    {
        open(true);
        ring(1);
        QVERIFY(item(u"callHangupIncoming"_qs));
        QVERIFY(!item(u"callMicrophone"_qs));
        QVERIFY(!b->session().peerName.isEmpty());
        QCOMPARE(textOf(u"callPeerName"_qs), b->session().peerName);
        QVERIFY(textOf(u"callStatus"_qs).contains(u"video call"_qs));
        QVERIFY(b->calls().pageOpen());
        w->screenshot(u"call-incoming"_qs);

        answer();
        QTRY_VERIFY(item(u"callMicrophone"_qs) && item(u"callHangup"_qs));
        QVERIFY(!item(u"callAnswer"_qs));
        // The engine's pictures reach the views: the peer's red big, Bob's blue small.
        QTRY_VERIFY(engine(*b).remoteSink() && engine(*b).localSink());
        QTRY_VERIFY_WITH_TIMEOUT(pixelsLike(FrameCallEngine::kRemote) > 2000, 10000);
        QTRY_VERIFY(pixelsLike(FrameCallEngine::kLocal) > 100);
        QVERIFY(pixelsLike(FrameCallEngine::kLocal) < pixelsLike(FrameCallEngine::kRemote));
        // The own small picture stands in its frame, which lies over the picture's edge.
        QQuickItem* frame = item(u"callSmallVideoFrame"_qs);
        QQuickItem* own = item(u"callVideoOutput_local"_qs);
        QVERIFY(frame && own && frame->isVisible());
        const QRectF inner = own->mapRectToScene(QRectF(0, 0, own->width(), own->height()));
        const QRectF outer = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        QCOMPARE(outer, inner.adjusted(-2, -2, 2, 2));
        QVERIFY(frame->z() > 0);
        b->seconds(3);
        QTRY_COMPARE(textOf(u"callDuration"_qs), u"00:00:03"_qs);
        w->screenshot(u"call-connected-video"_qs);
        QCOMPARE(pushes, 1); // every state change since, and still one page

        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::idle);
        QTRY_VERIFY(router().path() != CallPageHost::kRoute);
        QCOMPARE(pushes, 1);
        QCOMPARE(pops, 1);
        QVERIFY(!b->calls().pageOpen());
        QCOMPARE(b->calls().viewState(), CallViewState {});
        // The views gave their sinks back with the page.
        QTRY_VERIFY(!engine(*b).remoteSink() && !engine(*b).localSink());
    }

    // A video call the peer offers with sound only: its avatar stands where its picture
    // would be (no empty picture), and the camera switch shows off.
    void audioOnlyPeerShowsAvatar()
    {
        open(true);
        const QString audioOnly
            = u"v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
              u"m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 opus/48000/2\r\n"
              u"a=sendrecv\r\n"_qs;
        engine(*a).offerSdp = audioOnly;
        engine(*b).answerSdp = audioOnly;
        ring(1);
        answer();
        QTRY_VERIFY(item(u"callMicrophone"_qs) && item(u"callHangup"_qs));
        QTRY_VERIFY(b->calls().viewState().hasRemoteStream);
        QVERIFY(!b->calls().viewState().peerVideo);
        QTRY_VERIFY(item(u"callPeerAvatar"_qs) && item(u"callPeerAvatar"_qs)->isVisible());
        QTRY_VERIFY(pixelsLike(FrameCallEngine::kLocal) > 100);
        QCOMPARE(pixelsLike(FrameCallEngine::kRemote), 0);
        QVERIFY(!item(u"callCamera"_qs)->property("on").toBool());
        QVERIFY(std::any_of(notices.begin(), notices.end(),
            [this](const ToastNotice& n) { return n.text == b->tr("call.cameraNotSent"); }));
        w->screenshot(u"call-peer-audio-only"_qs);
        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::idle);
    }

    // The switches of the desktop bar change the engine's tracks, not only the icons.
    void desktopSwitches()
    {
        open(true);
        ring(1);
        answer();
        const int mic = int(engine(*b).microphone.size());
        QVERIFY(click(u"callMicrophone"_qs));
        QTRY_COMPARE(engine(*b).microphone.size(), mic + 1);
        QCOMPARE(engine(*b).microphone.last(), false);
        QVERIFY(!b->calls().viewState().microphoneEnabled);
        QTRY_VERIFY(item(u"callMicrophone"_qs)->property("label").toString() == u"Mic off"_qs);
        QVERIFY(click(u"callCamera"_qs));
        QTRY_COMPARE(engine(*b).camera.last(), false);
        QVERIFY(click(u"callCamera"_qs));
        QTRY_COMPARE(engine(*b).camera.last(), true);
        QVERIFY(click(u"callMicrophone"_qs));
        QTRY_COMPARE(engine(*b).microphone.last(), true);
        // A click on the small picture swaps the two.
        QVERIFY(b->calls().viewState().remoteBig);
        QVERIFY(click(u"callVideoOutput_local"_qs));
        QTRY_VERIFY(!b->calls().viewState().remoteBig);
        QVERIFY(click(u"callHangup"_qs));
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QTRY_COMPARE(b->phase(), CallPhase::idle);
        QCOMPARE(pops, 1);
    }

    // The desktop bar's labels in each language: whole, and each within its own slot, so that
    // a long one wraps under its button instead of running into the next.
    void barLabelsInTheirSlots_data() { addLanguageRows(); }
    void barLabelsInTheirSlots()
    {
        QFETCH(QString, language);
        b->c->get<AppI18n>().loadNow(language);
        open(true);
        ring(1);
        answer();
        QTRY_VERIFY(item(u"callHangup"_qs));
        const QStringList cut = cutTexts(item(u"callControls"_qs));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_qs)));
        // The small-window button shows only in a call window of its own; the same bar
        // button draws it there.
        int checked = 0;
        for (const QString& name : { u"callMicrophone"_qs, u"callCamera"_qs, u"callShare"_qs,
                 u"callPip"_qs, u"callHangup"_qs }) {
            QQuickItem* slot = item(name);
            if (!slot || !slot->isVisible()) {
                continue;
            }
            QQuickItem* label = item(u"callButtonLabel"_qs, slot);
            QVERIFY2(label, qPrintable(name));
            const QRectF slotBox = slot->mapRectToScene(QRectF(0, 0, slot->width(), 1));
            const qreal inked = label->property("contentWidth").toReal();
            const QPointF centre = label->mapToScene(QPointF(label->width() / 2, 0));
            QVERIFY2(centre.x() - inked / 2 >= slotBox.left() - 0.5
                    && centre.x() + inked / 2 <= slotBox.right() + 0.5,
                qPrintable(name + u": "_qs + label->property("text").toString()));
            ++checked;
        }
        QVERIFY(checked >= 4);
    }

    // The compact layout of a voice call: microphone, hang-up and speaker, the speaker on the
    // engine's audio route.
    void compactVoiceCall()
    {
        open(false, 420);
        ring(0);
        answer();
        QTRY_VERIFY(item(u"callSpeaker"_qs));
        QVERIFY(!item(u"callVideoOutput_remote"_qs) && !item(u"callVideoOutput_local"_qs));
        const int speaker = int(engine(*b).speaker.size());
        QVERIFY(click(u"callSpeaker"_qs));
        QTRY_COMPARE(engine(*b).speaker.size(), speaker + 1);
        QCOMPARE(engine(*b).speaker.last(), false);
        QTRY_VERIFY(!b->calls().viewState().speakerEnabled);
        QVERIFY(click(u"callMicrophone"_qs));
        QTRY_COMPARE(engine(*b).microphone.last(), false);
        w->screenshot(u"call-compact-voice"_qs);
        QVERIFY(click(u"callHangup"_qs));
        QTRY_COMPARE(b->phase(), CallPhase::idle);
        QCOMPARE(pops, 1);
    }

    // Bob calls: his page waits for the answer; Escape is refused as a way out and hangs up.
    void outgoingCallBackHangsUp()
    {
        open(true);
        vt::test::await(b->calls().start({}, alice, u"Alice"_qs, true, 0, true));
        QTRY_COMPARE(router().path(), CallPageHost::kRoute);
        QTRY_VERIFY(textOf(u"callStatus"_qs) == u"Waiting for Alice to answer…"_qs);
        QVERIFY(!item(u"callAnswer"_qs));
        QTRY_COMPARE(a->phase(), CallPhase::incoming);
        QTRY_VERIFY(w->settled());
        w->page()->forceActiveFocus();
        QTest::keyClick(&w->window, Qt::Key_Escape);
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QTRY_COMPARE(b->phase(), CallPhase::idle);
        QTRY_VERIFY(router().path() != CallPageHost::kRoute);
        QCOMPARE(pushes, 1);
        QCOMPARE(pops, 1);
    }

    // Share: the picker lists the screens, then the windows; the picked window goes to the
    // engine with the sound switch's state; the next click stops without a picker.
    void shareScreenThroughPicker()
    {
        QRasterWindow one;
        one.setTitle(u"Share test one"_qs);
        one.resize(200, 120);
        one.show();
        QRasterWindow two;
        two.setTitle(u"Share test two"_qs);
        two.resize(200, 120);
        two.show();
        QVERIFY(QTest::qWaitForWindowExposed(&two));
        const QString twoId = QString::number(two.winId());

        open(true);
        ring(1);
        answer();
        // Dismissed: nothing is shared.
        QVERIFY(sheetOpenedBy([this] { return click(u"callShare"_qs); }));
        QMetaObject::invokeMethod(lastPopup, "close");
        QTRY_VERIFY(!b->c->get<Dialogs>().currentPopup());
        QVERIFY(engine(*b).shares.isEmpty());
        QVERIFY(!b->calls().viewState().screenSharing);

        QQuickItem* sheet = sheetOpenedBy([this] { return click(u"callShare"_qs); });
        QVERIFY(sheet);
        QTRY_VERIFY(item(u"shareSource_screen:0"_qs, sheet));
        QVERIFY(item(u"shareSource_"_qs + QString::number(one.winId()), sheet));
        QVERIFY(item(u"shareSource_"_qs + twoId, sheet));
        // The screen's row comes first.
        QVERIFY(item(u"shareSource_screen:0"_qs, sheet)->mapToScene({}).y()
            < item(u"shareSource_"_qs + twoId, sheet)->mapToScene({}).y());
        w->screenshot(u"call-share-picker"_qs);
        QVERIFY(clickIn(sheet, u"shareAudioSwitch"_qs));
        QVERIFY(clickIn(sheet, u"shareSource_"_qs + twoId));
        QTRY_COMPARE(engine(*b).shares.size(), 1);
        QCOMPARE(engine(*b).shares.first(), (std::pair { twoId, true }));
        QTRY_VERIFY(b->calls().viewState().screenSharing);
        QTRY_COMPARE(item(u"callShare"_qs)->property("label").toString(), u"Stop sharing"_qs);
        QVERIFY(!item(u"callCamera"_qs)->property("active").toBool());
        w->screenshot(u"call-sharing"_qs);

        Dialogs& dialogs = b->c->get<Dialogs>();
        QSignalSpy opened(&dialogs, &Dialogs::popupOpened);
        QVERIFY(click(u"callShare"_qs));
        QTRY_COMPARE(engine(*b).stops, 1);
        QTRY_VERIFY(!b->calls().viewState().screenSharing);
        QCOMPARE(opened.count(), 0);
        QCOMPARE(engine(*b).shares.size(), 1);
    }

    // A right click on the bar opens the live diagnostics: copy puts the report on the
    // clipboard and says so; export writes a new file in the documents folder and offers to
    // open it.
    void diagnosticsSheet()
    {
        open(true);
        ring(1);
        answer();
        b->seconds(3); // one statistics sample
        QQuickItem* sheet
            = sheetOpenedBy([this] { return click(u"callControls"_qs, Qt::RightButton); });
        QVERIFY(sheet);
        QTRY_VERIFY(item(u"diagVerdict"_qs, sheet));
        QVERIFY(item(u"diagCopy"_qs, sheet) && item(u"diagExport"_qs, sheet));
        QVERIFY(!item(u"diagClose"_qs, sheet));
        w->screenshot(u"call-diagnostics"_qs);

        QVERIFY(clickIn(sheet, u"diagCopy"_qs));
        QTRY_COMPARE(
            QGuiApplication::clipboard()->text(), buildCallSummary(b->calls().diagnostics()));
        QTRY_VERIFY(std::any_of(notices.begin(), notices.end(),
            [](const ToastNotice& t) { return t.text == u"Diagnostics report copied"_qs; }));

        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const auto dumps
            = [&docs] { return QDir(docs).entryList({ u"call_diag_*.txt"_qs }, QDir::Files); };
        const qsizetype before = dumps().size();
        QVERIFY(clickIn(sheet, u"diagExport"_qs));
        QTRY_COMPARE(dumps().size(), before + 1);
        QTRY_VERIFY(std::any_of(notices.begin(), notices.end(), [](const ToastNotice& t) {
            return t.text.startsWith(u"Exported to "_qs) && t.actionLabel == u"Open"_qs
                && t.onAction;
        }));
        const auto exported = std::find_if(notices.begin(), notices.end(),
            [](const ToastNotice& t) { return t.text.startsWith(u"Exported to "_qs); });
        QFile file(exported->text.mid(u"Exported to "_qs.size()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll())
                    .startsWith(buildCallSummary(b->calls().diagnostics()).left(20)));
        // A second export in the same second keeps the first file.
        QVERIFY(clickIn(sheet, u"diagExport"_qs));
        QTRY_COMPARE(dumps().size(), before + 2);
    }

    // A desktop that offers nothing to share: no sheet, and no share of what the platform
    // would pick on its own; the user is told.
    void shareWithoutSources()
    {
        struct Nothing final : DesktopCaptureSources {
            QList<DesktopCaptureSource> list() override { return {}; }
            std::optional<QImage> thumbnail(const QString&, QSize) override { return {}; }
        };
        b->c->override<DesktopCaptureSources>(std::make_unique<Nothing>());
        open(true);
        ring(1);
        answer();
        Dialogs& dialogs = b->c->get<Dialogs>();
        QSignalSpy opened(&dialogs, &Dialogs::popupOpened);
        QVERIFY(click(u"callShare"_qs));
        QTRY_VERIFY(std::any_of(notices.begin(), notices.end(),
            [](const ToastNotice& t) { return t.text == u"Screen sharing failed"_qs; }));
        QCOMPARE(opened.count(), 0);
        QVERIFY(engine(*b).shares.isEmpty());
        QVERIFY(!b->calls().viewState().screenSharing);
    }

    // A page opened over the call page during the call goes with it at the end, so the call
    // page never stays behind (it would keep the controller from taking new calls).
    void pageOverTheCallPage()
    {
        ring(0);
        const int depth = router().depth();
        router().push(u"/mine/setting"_qs);
        QCOMPARE(router().depth(), depth + 1);
        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QCOMPARE(router().depth(), depth - 1);
        QVERIFY(router().path() != CallPageHost::kRoute);
        QCOMPARE(pushes, 1);
    }

    // The small-window layout of the desktop call page (the call window's): the switches,
    // hang-up and restore in one small bar, no share button, the peer's picture filling it.
    // (Looked at only: the call window that uses it comes with its own issue.)
    void smallWindowLayout()
    {
        showSmallWindow(1);
        for (const QString& name :
            { u"callMicrophone"_qs, u"callCamera"_qs, u"callHangup"_qs, u"callPipRestore"_qs }) {
            QTRY_VERIFY2(item(name), qPrintable(name));
        }
        QVERIFY(!item(u"callShare"_qs));
        QVERIFY(!item(u"callPip"_qs));
        QTRY_VERIFY(pixelsLike(FrameCallEngine::kRemote) > 300);
        w->screenshot(u"call-small-window"_qs);
    }

    // A share shown in the small window: its camera button is as the full bar has it during a
    // share, not to be used, and comes back with the share's end.
    void smallWindowWhileSharing()
    {
        showSmallWindow(1);
        QTRY_VERIFY(item(u"callCamera"_qs));
        QVERIFY(item(u"callCamera"_qs)->property("active").toBool());
        vt::test::await(b->calls().toggleScreenShare(u"screen:0"_qs, false));
        QTRY_VERIFY(b->calls().viewState().screenSharing);
        QTRY_VERIFY(!item(u"callCamera"_qs)->property("active").toBool());
        QVERIFY(item(u"callCamera"_qs)->property("on").toBool());
        vt::test::await(b->calls().toggleScreenShare(QString(), false));
        QTRY_VERIFY(!b->calls().viewState().screenSharing);
        QTRY_VERIFY(item(u"callCamera"_qs)->property("active").toBool());
    }

    // A voice call in the small window: the peer's avatar, name and clock, as no picture
    // shows there.
    void smallWindowVoiceCall()
    {
        showSmallWindow(0);
        QTRY_VERIFY(item(u"callPipRestore"_qs));
        QTRY_VERIFY(item(u"callPipPeer"_qs) && item(u"callPipPeer"_qs)->isVisible());
        QVERIFY(!item(u"callBigVideo"_qs) || !item(u"callBigVideo"_qs)->property("shown").toBool());
        w->screenshot(u"call-small-window-voice"_qs);
    }

    // With VT_SCREENSHOT_DIR set: every state of the page in the screenshot languages and two
    // widths.
    void gallery()
    {
        if (qEnvironmentVariableIsEmpty("VT_SCREENSHOT_DIR")) {
            QSKIP("pictures only with VT_SCREENSHOT_DIR");
        }
        for (const QString& lang : screenshotLanguages()) {
            for (const int width : { 1280, 420 }) {
                b->c->get<AppI18n>().loadNow(lang);
                const QString tag = lang + u"-"_qs + QString::number(width) + u"-"_qs;
                open(true, width);
                ring(1);
                w->screenshot(tag + u"incoming-video"_qs);
                engine(*b).holdConnection = true;
                QVERIFY(click(u"callAnswer"_qs));
                QTRY_COMPARE(b->phase(), CallPhase::connecting);
                w->screenshot(tag + u"connecting"_qs);
                engine(*b).holdConnection = false;
                vt::test::await(a->calls().hangup());
                QTRY_COMPARE(b->phase(), CallPhase::idle);
                vt::test::await(a->calls().reset()); // Alice has no page that would do it

                ring(1);
                answer();
                b->seconds(65);
                QTRY_VERIFY(pixelsLike(FrameCallEngine::kRemote) > 500);
                w->screenshot(tag + u"connected-video"_qs);
                QQuickItem* sheet = sheetOpenedBy([this] { return click(u"callShare"_qs); });
                QVERIFY(sheet);
                w->screenshot(tag + u"share-picker"_qs);
                QVERIFY(clickIn(sheet, u"shareSource_screen:0"_qs));
                QTRY_VERIFY(b->calls().viewState().screenSharing);
                w->screenshot(tag + u"sharing"_qs);
                sheet
                    = sheetOpenedBy([this] { return click(u"callControls"_qs, Qt::RightButton); });
                QVERIFY(sheet);
                w->screenshot(tag + u"diagnostics"_qs);
                QMetaObject::invokeMethod(lastPopup, "close");
                QTRY_VERIFY(!lastPopup || !lastPopup->property("opened").toBool());
                vt::test::await(a->calls().hangup());
                QTRY_COMPARE(b->phase(), CallPhase::idle);
                vt::test::await(a->calls().reset()); // Alice has no page that would do it
                w->screenshot(tag + u"ended"_qs);

                ring(0);
                w->screenshot(tag + u"incoming-voice"_qs);
                answer();
                b->seconds(7);
                w->screenshot(tag + u"connected-voice"_qs);
                vt::test::await(b->calls().hangup());
                QTRY_COMPARE(b->phase(), CallPhase::idle);
                vt::test::await(a->calls().reset()); // Alice has no page that would do it

                vt::test::await(b->calls().start({}, alice, u"Alice"_qs, true, 1, true));
                QTRY_COMPARE(router().path(), CallPageHost::kRoute);
                w->screenshot(tag + u"outgoing-video"_qs);
                vt::test::await(b->calls().hangup());
                QTRY_COMPARE(b->phase(), CallPhase::idle);
                vt::test::await(a->calls().reset()); // Alice has no page that would do it

                b->c->get<DesktopFlags>().setFeatures(false);
                ring(1);
                answer();
                b->seconds(5);
                w->screenshot(tag + u"compact-video"_qs);
                vt::test::await(b->calls().hangup());
                QTRY_COMPARE(b->phase(), CallPhase::idle);
                vt::test::await(a->calls().reset()); // Alice has no page that would do it
                w.reset();
            }
        }
    }
};

int main(int argc, char* argv[])
{
    vt::test::guardChildren();
    // Run under xvfb-run: a real X display, where the video output draws and windows exist.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    TestCallScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_call_screens.moc"
