#include "fakes.h"
#include "manual_clock.h"

#include "channels/child_window_handler.h"
#include "channels/child_window_registry.h"
#include "host_program.h"
#include "main_window.h"
#include "platform/tray_icon.h"
#include "platform/window_ops.h"

#include <QApplication>
#include <QCursor>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace vt;

// Child-window geometry on a real X server (Xvfb, 1280 × 800, no window manager).
class TestHostWindowOps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sizeCentreAndPip();
    void dragStopsAtTheEdge();
    void noTrayHostMeansCloseQuits();

private:
    MethodResult call(const QString& method, const QVariant& args = {})
    {
        return m_handler->handle({ method, args });
    }
    void makeWindow();

    std::unique_ptr<test::ManualClock> m_clock;
    std::unique_ptr<host::ChildWindowRegistry> m_registry;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<host::ChildWindowHandler> m_handler;
};

void TestHostWindowOps::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 800));
}

void TestHostWindowOps::makeWindow()
{
    m_handler.reset();
    m_window = std::make_unique<QQuickWindow>();
    m_clock = std::make_unique<test::ManualClock>();
    m_registry = std::make_unique<host::ChildWindowRegistry>(*m_clock);
    m_registry->add(m_window.get(), nullptr);
    m_handler = std::make_unique<host::ChildWindowHandler>(
        m_window.get(), platform::createWindowOps(m_window.get()), *m_registry);
    m_window->setGeometry(50, 60, 400, 300);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestHostWindowOps::sizeCentreAndPip()
{
    makeWindow();
    call("setSize", QVariantMap { { "w", 800 }, { "h", 600.0 } });
    QTRY_COMPARE(m_window->size(), QSize(800, 600));
    call("center");
    QTRY_COMPARE(m_window->position(), QPoint(240, 100));
    QCOMPARE(call("bounds").value,
        QVariant(QVariantMap { { "x", 240 }, { "y", 100 }, { "w", 800 }, { "h", 600 } }));

    call("setPip", QVariantMap { { "on", true }, { "w", 320 }, { "h", 180 } });
    QTRY_COMPARE(m_window->geometry(), QRect(1280 - 24 - 320, 800 - 24 - 180, 320, 180));
    QVERIFY(m_window->flags() & Qt::WindowStaysOnTopHint);
    QVERIFY(m_window->flags() & Qt::FramelessWindowHint);
    QVERIFY(m_window->isVisible());
    call("setPip", QVariantMap { { "on", false }, { "w", 0 }, { "h", 0 } });
    QTRY_COMPARE(m_window->geometry(), QRect(240, 100, 800, 600));
    QVERIFY(!(m_window->flags() & Qt::WindowStaysOnTopHint));
    QVERIFY(m_window->isVisible());
}

void TestHostWindowOps::dragStopsAtTheEdge()
{
    makeWindow();
    QCursor::setPos(300, 300);
    QTRY_COMPARE(QCursor::pos(), QPoint(300, 300));
    QCOMPARE(call("dragBegin").value, QVariant(true));
    QCursor::setPos(350, 320);
    QTRY_COMPARE(QCursor::pos(), QPoint(350, 320));
    call("dragUpdate");
    QTRY_COMPARE(m_window->position(), QPoint(100, 80));
    QCursor::setPos(0, 320); // the window would leave the screen on the left
    QTRY_COMPARE(QCursor::pos(), QPoint(0, 320));
    call("dragUpdate");
    QTRY_COMPARE(m_window->position(), QPoint(0, 80));
    call("dragEnd");
    QCOMPARE(call("dragUpdate").value, QVariant(false));
}

void TestHostWindowOps::noTrayHostMeansCloseQuits()
{
    // Xvfb has no notification area: the real tray reports it and closing really closes.
    test::ManualClock clock;
    host::HostParts parts;
    parts.makeTray = &platform::createTrayIcon;
    parts.makeMediaControls
        = [](QWindow*, int) { return std::make_unique<test::FakeMediaControls>(); };
    parts.makeWindowOps = &platform::createWindowOps;
    parts.clock = &clock;
    host::HostProgram host(std::move(parts));
    host.start({}, QRect(0, 0, 900, 600));
    QVERIFY(QTest::qWaitForWindowExposed(host.mainWindow()));
    QVERIFY(!host.tray()->isAdded());
    QSignalSpy finished(&host, &host::HostProgram::finished);
    host.mainWindow()->close();
    QTRY_COMPARE(finished.size(), 1);
}

int main(int argc, char* argv[])
{
    // Run under xvfb-run: the real X platform, not the offscreen one the tests default to.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv); // the tray needs widgets, as in the program
    QApplication::setQuitOnLastWindowClosed(false);
    TestHostWindowOps test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_host_window_ops.moc"
