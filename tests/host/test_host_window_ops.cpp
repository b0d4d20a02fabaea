#include "child_guard.h"
#include "fakes.h"
#include "manual_clock.h"

#include "await.h"
#include "channels/child_window_handler.h"
#include "channels/child_window_registry.h"
#include "core/channel/messenger.h"
#include "core/platform/desktop_window_native.h"
#include "host_program.h"
#include "main_window.h"
#include "platform/fonts.h"
#include "platform/tray_icon.h"
#include "platform/window_ops.h"

#include <algorithm>
#include <atomic>

#include <QApplication>
#include <QCryptographicHash>
#include <QCursor>
#include <QFile>
#include <QGlyphRun>
#include <QHash>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QTextStream>
#include <QThread>

using namespace vt;

// Child-window geometry on a real X server (Xvfb, 1280 × 800, no window manager).
class TestHostWindowOps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sizeCentreAndPip();
    void dragStopsAtTheEdge();
    void pipLeavesTheMainWindowUncovered();
    void noTrayHostMeansCloseQuits();
    // Last: it changes where the process's fonts are read from.
    void fontFilesMappedOnceForAllThreads();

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
    // No window manager frames it: centred with room for a title bar.
    call("center");
    QTRY_COMPARE(m_window->position(), QPoint(240, 84));
    QCOMPARE(call("bounds").value,
        QVariant(QVariantMap { { "x", 240 }, { "y", 84 }, { "w", 800 }, { "h", 600 } }));

    call("setPip", QVariantMap { { "on", true }, { "w", 320 }, { "h", 180 } });
    QTRY_COMPARE(m_window->geometry(), QRect(1280 - 24 - 320, 800 - 24 - 180, 320, 180));
    QVERIFY(m_window->flags() & Qt::WindowStaysOnTopHint);
    QVERIFY(m_window->flags() & Qt::FramelessWindowHint);
    QVERIFY(m_window->isVisible());
    call("setPip", QVariantMap { { "on", false }, { "w", 0 }, { "h", 0 } });
    QTRY_COMPARE(m_window->geometry(), QRect(240, 84, 800, 600));
    QVERIFY(!(m_window->flags() & Qt::WindowStaysOnTopHint));
    QVERIFY(m_window->isVisible());

    // The news window's 560 × 760 on this 800-high screen: whole, with its title bar's room.
    call("setSize", QVariantMap { { "w", 560 }, { "h", 900 } });
    QTRY_COMPARE(m_window->size(), QSize(560, 800 - host::ChildWindowHandler::kTitleBarRoom));
    call("setSize", QVariantMap { { "w", 560 }, { "h", 760 } });
    QTRY_COMPARE(m_window->size(), QSize(560, 760));
    call("center");
    QTRY_COMPARE(m_window->position(), QPoint(360, 4));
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

// A call's small window (always on top) leaves the main window's controls uncovered: beside
// the main window where a corner of the screen is free of it; over a main window that fills
// the screen, halfway down its right edge, clear of its top bar and of the composer and its
// Send button along its bottom.
void TestHostWindowOps::pipLeavesTheMainWindowUncovered()
{
    test::ManualClock clock;
    host::HostParts parts;
    parts.makeTray = &platform::createTrayIcon;
    parts.makeMediaControls
        = [](QWindow*, int) { return std::make_unique<test::FakeMediaControls>(); };
    parts.makeWindowOps = &platform::createWindowOps;
    parts.clock = &clock;
    host::HostProgram host(std::move(parts));
    host.start({}, QRect(0, 0, 900, 600));
    MainWindow* main = host.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(main));

    auto* child = new QQuickWindow;
    auto* messenger = new Messenger(child);
    DesktopWindowNative app(messenger->app());
    host.attachChildWindow(child, messenger);
    child->setGeometry(200, 150, 420, 620);
    child->show();
    QVERIFY(QTest::qWaitForWindowExposed(child));

    // The screen's bottom-right corner is free: the small window goes there.
    QVERIFY(test::await(app.setPip(true, 320, 180)));
    QTRY_COMPARE(child->geometry(), QRect(1280 - 24 - 320, 800 - 24 - 180, 320, 180));
    QVERIFY(!child->geometry().intersects(main->frameGeometry()));
    QVERIFY(test::await(app.setPip(false, 0, 0)));
    QTRY_COMPARE(child->geometry(), QRect(200, 150, 420, 620));

    // The main window fills the screen.
    main->setGeometry(QRect(0, 0, 1280, 800));
    QTRY_COMPARE(main->frameGeometry(), QRect(0, 0, 1280, 800));
    QVERIFY(test::await(app.setPip(true, 320, 180)));
    QTRY_COMPARE(child->geometry(), QRect(1280 - 24 - 320, (800 - 180) / 2, 320, 180));
    const QRect pip = child->geometry();
    QVERIFY(!pip.intersects(QRect(0, 0, 1280, 120)));
    QVERIFY(!pip.intersects(QRect(0, 800 - 220, 1280, 220)));
    QVERIFY(child->flags() & Qt::WindowStaysOnTopHint);
    delete child;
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

namespace {

QStringList sharedFontFiles;

// The text the interface draws: Latin, Chinese and emoji, regular, medium, semi-bold and bold.
// 骨 and 直 are drawn differently by the Chinese, Japanese and Korean faces of a collection.
const QString kSample = QStringLiteral("Vantorell 你好骨直 👍");
const int kWeights[] = { QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold };

// What Qt draws the sample with at each weight: family, style, face and the glyphs' pixels.
QStringList fontsPicked()
{
    QStringList picked;
    for (const int weight : kWeights) {
        QFont font;
        font.setWeight(QFont::Weight(weight));
        QTextLayout layout(kSample, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            // Row by row: the padding at the end of each row is left as it was.
            QCryptographicHash pixels(QCryptographicHash::Sha1);
            for (const quint32 index : run.glyphIndexes()) {
                const QImage glyph = raw.alphaMapForGlyph(index, QRawFont::PixelAntialiasing);
                for (int y = 0; y < glyph.height(); ++y) {
                    pixels.addData(
                        QByteArrayView(reinterpret_cast<const char*>(glyph.constScanLine(y)),
                            glyph.width() * glyph.depth() / 8));
                }
            }
            picked << QStringLiteral("%1 %2/%3 %4 glyphs %5")
                          .arg(weight)
                          .arg(raw.familyName(), raw.styleName())
                          .arg(QString::fromLatin1(QCryptographicHash::hash(
                              raw.fontTable("head"), QCryptographicHash::Sha1)
                                                       .toHex()))
                          .arg(QString::fromLatin1(pixels.result().toHex()));
        }
    }
    picked.sort(); // runs come in no fixed order
    return picked;
}

// How many times each font file is mapped into this process.
QHash<QString, int> fontFileMappings()
{
    QHash<QString, int> counts;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return counts;
    }
    static const QRegularExpression fontFile(QStringLiteral(R"((/\S+\.(ttf|ttc|otf))$)"));
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const auto match = fontFile.match(QString::fromUtf8(line));
        if (match.hasMatch()) {
            ++counts[match.captured(1)];
        }
    }
    return counts;
}

// Qt's picks in a program of its own that opens the fonts by file name, as before sharing.
QStringList fontsPickedUnshared()
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--fonts-picked") });
    if (!process.waitForFinished(30000)) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

void TestHostWindowOps::fontFilesMappedOnceForAllThreads()
{
    // main() shared them as the program does, right after the application object.
    const QStringList shared = sharedFontFiles;
    QVERIFY2(std::any_of(shared.cbegin(), shared.cend(),
                 [](const QString& file) { return file.endsWith(QStringLiteral(".ttc")); }),
        qPrintable(shared.join(u' ')));
    // The same families, styles, faces and pixels as when each thread opened the files.
    const QStringList picked = fontsPicked();
    QVERIFY(picked.size() >= 2 * int(std::size(kWeights)));
    QCOMPARE(picked, fontsPickedUnshared());

    QQuickWindow window;
    window.setGeometry(0, 0, 600, 300);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nColumn {\n"
                                     "  Text { text: \"%1\" }\n"
                                     "  Text { text: \"%1\"; font.weight: Font.Medium }\n"
                                     "  Text { text: \"%1\"; font.weight: Font.DemiBold }\n"
                                     "  Text { text: \"%1\"; font.bold: true }\n}")
                          .arg(kSample)
                          .toUtf8(),
        QUrl());
    std::unique_ptr<QQuickItem> column(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(column, qPrintable(component.errorString()));
    column->setParentItem(window.contentItem());
    std::atomic<QThread*> renderThread = nullptr;
    connect(
        &window, &QQuickWindow::afterRendering, &window,
        [&renderThread] { renderThread = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.show();
    QTRY_VERIFY(swapped.size() > 0);
    // The glyphs were made on the scene graph's own thread, which opens fonts for itself.
    QVERIFY(renderThread.load() != nullptr && renderThread.load() != QThread::currentThread());

    const QHash<QString, int> mappings = fontFileMappings();
    for (const QString& file : shared) {
        QCOMPARE(mappings.value(file), 1);
    }
    for (auto it = mappings.cbegin(); it != mappings.cend(); ++it) {
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
    }
}

int main(int argc, char* argv[])
{
    vt::test::guardChildren();
    // Run under xvfb-run: the real X platform, not the offscreen one the tests default to.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Fonts as a Chinese desktop picks them: the Chinese face of a collection, not its first.
    qputenv("FC_LANG", "zh-cn");
    QApplication app(argc, argv); // the tray needs widgets, as in the program
    if (QCoreApplication::arguments().contains(QStringLiteral("--fonts-picked"))) {
        QTextStream(stdout) << fontsPicked().join(u'\n') << '\n';
        return 0;
    }
    // As the program does it: read aside, in place before any window shows.
    sharedFontFiles = platform::shareFontFilesAside().get();
    QApplication::setQuitOnLastWindowClosed(false);
    TestHostWindowOps test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_host_window_ops.moc"
