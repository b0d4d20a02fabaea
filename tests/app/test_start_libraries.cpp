// The client's first screen started as the host starts it, through the app library itself:
// it maps none of the libraries that only playing, recording or a shown QR code need, nor the
// desktop controls style that only a toast with an action uses, nor the controls' templates
// (the router view is a plain item), and it draws no canvas.
#include "core/util/engine_settings.h"
#include "log_capture.h"
#include "test_main.h"
#include "vantorell_app.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

namespace {

QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList files;
    for (const QString& line : QString::fromUtf8(maps.readAll()).split(u'\n')) {
        const QString file = line.section(u'/', -1);
        if (file.contains(QStringLiteral(".so")) && !files.contains(file)) {
            files << file;
        }
    }
    return files;
}

// An item of the sign-in screen (either layout) in the window.
bool showsSignIn(QQuickItem* item)
{
    const QByteArray type = item->metaObject()->className();
    if (type.startsWith("LoginPage") || type.startsWith("DesktopLoginView")) {
        return item->isVisible();
    }
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), showsSignIn);
}

// The items of a type in the window's tree.
int countItems(QQuickItem* item, const char* type)
{
    int count = item->inherits(type) ? 1 : 0;
    for (QQuickItem* child : item->childItems()) {
        count += countItems(child, type);
    }
    return count;
}

} // namespace

class TestStartLibraries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInPageMapsNoMediaLibraries()
    {
        QQuickWindow window;
        window.resize(1100, 760);
        vt::startEngine(&window, {}, nullptr);
        // The engine settings are in place before the first QML engine reads them.
        QCOMPARE(qgetenv("QSG_ATLAS_WIDTH"), QByteArray::number(vt::kAtlasWidth));
        QCOMPARE(
            qgetenv("QV4_JIT_CALL_THRESHOLD"), QByteArray::number(vt::kScriptCallsBeforeCompiling));
        // After the engine has put in its log handler: the capture passes lines on to it.
        vt::test::LogCapture log;
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(showsSignIn(window.contentItem()), 30000);
        QVERIFY(frames.count() > 0 || frames.wait(10000));

        // The screen's first frame is logged once, after the route that chose it: what the
        // start-up figures time as the sign-in page on screen.
        const QString shown = QStringLiteral("[启动] 首屏已上屏");
        QTRY_COMPARE_WITH_TIMEOUT(log.count(shown), 1, 10000);
        const QStringList lines = log.lines();
        const auto route = std::find_if(lines.begin(), lines.end(),
            [](const QString& line) { return line.startsWith(QStringLiteral("[路由] /login")); });
        QVERIFY(route != lines.end());
        QVERIFY(std::find(route, lines.end(), shown) != lines.end());
        frames.clear();
        window.update();
        QVERIFY(frames.wait(10000));
        QCOMPARE(log.count(shown), 1);

        const QStringList libraries = mappedLibraries();
        QVERIFY(libraries.contains(QStringLiteral("libvantorell_app.so")));
        QStringList unwanted;
        for (const QString& file : libraries) {
            for (const char* name :
                { "libQt6Multimedia", "libgst", "libZXing", "libpulse", "vantorell_media",
                    "vantorell_qr", "libqtquickcontrols2fusionstyle", "libQt6QuickTemplates2" }) {
                if (file.startsWith(QLatin1String(name))) {
                    unwanted << file;
                }
            }
        }
        QVERIFY2(unwanted.isEmpty(), qPrintable(unwanted.join(u", ")));
        // A canvas keeps a picture of its own and, on software rendering, puts it in a texture
        // atlas of several megabytes; the sign-in glyphs are kit icons instead.
        QCOMPARE(countItems(window.contentItem(), "QQuickCanvasItem"), 0);
        QVERIFY(countItems(window.contentItem(), "vt::KitIcon") > 0);
    }
};

VT_TEST_MAIN(TestStartLibraries)
#include "test_start_libraries.moc"
