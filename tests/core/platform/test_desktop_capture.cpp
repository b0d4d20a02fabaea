// The desktop capture sources, the window handle of a source id, the window probe and the
// watch that asks for a new capture once a shared window is back.
#include "child_guard.h"
#include "core/platform/desktop_capture_sources.h"
#include "core/platform/shared_window_watch.h"

#include "manual_clock.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTest>

using namespace vt;
using namespace vt::test;

class TestDesktopCapture : public QObject {
    Q_OBJECT

    // A window that shows one colour under a title.
    static std::unique_ptr<QRasterWindow> window(const QString& title)
    {
        auto w = std::make_unique<QRasterWindow>();
        w->setTitle(title);
        w->resize(200, 120);
        w->show();
        return w;
    }

private Q_SLOTS:
    void windowHandle_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<quint64>>("handle");
        const std::optional<quint64> none;
        QTest::newRow("absent") << std::optional<QString>() << none;
        QTest::newRow("empty") << std::optional<QString>(u""_qs) << none;
        QTest::newRow("blank") << std::optional<QString>(u"   "_qs) << none;
        QTest::newRow("zero") << std::optional<QString>(u"0"_qs) << none;
        QTest::newRow("negative") << std::optional<QString>(u"-42"_qs) << none;
        QTest::newRow("not a number") << std::optional<QString>(u"abc"_qs) << none;
        QTest::newRow("screen") << std::optional<QString>(u"screen:0"_qs) << none;
        QTest::newRow("double sign") << std::optional<QString>(u"--5"_qs) << none;
        QTest::newRow("decimal with blanks")
            << std::optional<QString>(u"  4194305 "_qs) << std::optional<quint64>(4194305);
        QTest::newRow("plus sign") << std::optional<QString>(u"+7"_qs) << std::optional<quint64>(7);
        QTest::newRow("hexadecimal")
            << std::optional<QString>(u"0x400001"_qs) << std::optional<quint64>(0x400001);
    }
    void windowHandle()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<quint64>, handle);
        QCOMPARE(windowHandleOf(id), handle);
    }

    // The watch over a scripted window: a rebuild once per absence, on the tick that finds it
    // usable for 1.5 s; never for a window that stays or flickers; never twice within 3 s.
    void watch_data()
    {
        QTest::addColumn<QString>("usable"); // one letter per second: y usable, n not
        QTest::addColumn<QList<int>>("callbacks"); // the ticks (1-based) that call back
        QTest::newRow("never away") << u"yyyyyyyyyy"_qs << QList<int> {};
        QTest::newRow("minimised then restored")
            << u"nnnnnyyyyyy"_qs << QList<int> { 8 }; // first usable tick 6, 2 s later
        QTest::newRow("flickers") << u"nynynynynyny"_qs << QList<int> {};
        QTest::newRow("two absences far apart") << u"nyyyyyynyyyy"_qs << QList<int> { 4, 11 };
        QTest::newRow("gone again right after the rebuild")
            << u"nyyynyyyyyy"_qs << QList<int> { 4, 8 };
    }
    void watch()
    {
        QFETCH(QString, usable);
        QFETCH(QList<int>, callbacks);
        ManualClock clock;
        int tick = 0;
        QList<int> called;
        QList<quint64> asked;
        SharedWindowWatch w(
            [&](quint64 handle) {
                asked << handle;
                return usable.at(tick - 1) == u'y';
            },
            [&]() { called << tick; }, clock);
        w.start(77);
        QVERIFY(w.running());
        for (tick = 1; tick <= usable.size(); ++tick) {
            clock.advance(SharedWindowWatch::kPollMs);
        }
        QCOMPARE(called, callbacks);
        QCOMPARE(asked.size(), usable.size());
        QVERIFY(std::all_of(asked.begin(), asked.end(), [](quint64 h) { return h == 77; }));
        w.stop();
        QVERIFY(!w.running());
        clock.advance(5000);
        QCOMPARE(asked.size(), usable.size());
    }

    // Ticks closer than the poll (an owner may tick on its own): a second return within 3 s
    // of the last rebuild is dropped, a later one calls back; the gap outlives a restart.
    void watchMinimumGap()
    {
        ManualClock clock(0);
        bool usable = false;
        QList<qint64> calls;
        SharedWindowWatch w(
            [&](quint64) { return usable; }, [&]() { calls << clock.nowMs(); }, clock);
        w.start(5);
        const auto at = [&](qint64 ms, bool up) {
            clock.setNow(ms);
            usable = up;
            w.tick();
        };
        at(0, false);
        at(100, true);
        at(1600, true);
        QCOMPARE(calls, QList<qint64> { 1600 });
        at(1700, false);
        at(1800, true);
        at(3300, true); // back for 1.5 s, but only 1.7 s after the last rebuild
        QCOMPARE(calls, QList<qint64> { 1600 });
        at(3400, true); // that absence is over: nothing more
        QCOMPARE(calls.size(), 1);
        w.start(5);
        at(3500, false);
        at(3600, true);
        at(4500, true);
        QCOMPARE(calls.size(), 1);
        at(5100, true);
        QCOMPARE(calls, (QList<qint64> { 1600, 5100 }));
    }

    void noWatchWithoutWindow()
    {
        ManualClock clock;
        QVERIFY(!watchSharedWindow([] {}, std::nullopt, clock));
        QVERIFY(!watchSharedWindow([] {}, u"screen:0"_qs, clock));
    }

    // On a real X display: the screens first, then the windows by name; the probe sees a
    // window go and come back; a started watch asks the display.
    void x11Sources()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs) {
            QSKIP("needs a display (runs under xvfb-run)");
        }
        auto one = window(u"Capture test one"_qs);
        auto two = window(u"Capture test 二"_qs);
        QVERIFY(QTest::qWaitForWindowExposed(one.get()));
        QVERIFY(QTest::qWaitForWindowExposed(two.get()));
        const QString oneId = QString::number(one->winId());
        const QString twoId = QString::number(two->winId());

        auto sources = makeDesktopCaptureSources();
        QList<DesktopCaptureSource> listed;
        QTRY_VERIFY([&] {
            listed = sources->list();
            return std::any_of(listed.begin(), listed.end(),
                [&](const DesktopCaptureSource& s) { return s.id == twoId; });
        }());
        QVERIFY(!listed.isEmpty());
        QCOMPARE(listed.first().id, u"screen:0"_qs);
        QCOMPARE(listed.first().kind, DesktopCaptureSource::Kind::screen);
        qsizetype firstWindow = -1;
        for (qsizetype i = 0; i < listed.size(); ++i) {
            if (listed.at(i).kind == DesktopCaptureSource::Kind::window && firstWindow < 0) {
                firstWindow = i;
            }
            if (firstWindow >= 0) {
                QCOMPARE(listed.at(i).kind, DesktopCaptureSource::Kind::window);
            }
        }
        const auto named = [&](const QString& id) {
            for (const DesktopCaptureSource& s : listed) {
                if (s.id == id) {
                    return s.name;
                }
            }
            return QString();
        };
        QCOMPARE(named(oneId), u"Capture test one"_qs);
        QCOMPARE(named(twoId), u"Capture test 二"_qs);

        const std::optional<QImage> screen = sources->thumbnail(u"screen:0"_qs, QSize(96, 54));
        QVERIFY(screen && !screen->isNull());
        QVERIFY(screen->width() <= 96 && screen->height() <= 54);
        QVERIFY(!sources->thumbnail(u"screen:9"_qs, QSize(96, 54)));

        std::optional<DesktopWindowProbe> probe = desktopWindowProbe();
        QVERIFY(probe);
        QVERIFY((*probe)(one->winId()));
        one->hide();
        QTRY_VERIFY(!(*probe)(one->winId()));
        one->show();
        QTRY_VERIFY((*probe)(one->winId()));
        QVERIFY(!(*probe)(0x7FFFFFF)); // no such window

        // What a capture checks first: shown, there but not shown, or gone.
        QCOMPARE(desktopWindowState(one->winId()), DesktopWindowState::shown);
        one->hide();
        QTRY_COMPARE(desktopWindowState(one->winId()), DesktopWindowState::hidden);
        one->show();
        QTRY_COMPARE(desktopWindowState(one->winId()), DesktopWindowState::shown);
        QCOMPARE(desktopWindowState(0x7FFFFFF), DesktopWindowState::gone);
        const quint64 closed = one->winId();
        one->destroy();
        QTRY_COMPARE(desktopWindowState(closed), DesktopWindowState::gone);
        // A screen's area is what its capture crops from the display.
        const std::optional<QRect> area = desktopScreenArea(0);
        QVERIFY(area && !area->isEmpty());
        QVERIFY(!desktopScreenArea(9));

        ManualClock clock;
        std::unique_ptr<SharedWindowWatch> watch = watchSharedWindow([] {}, twoId, clock);
        QVERIFY(watch);
        QCOMPARE(watch->handle(), std::optional<quint64>(two->winId()));
    }
};

int main(int argc, char* argv[])
{
    vt::test::guardChildren();
    // Run under xvfb-run: the real X platform, not the offscreen one the tests default to.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    TestDesktopCapture test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_capture.moc"
