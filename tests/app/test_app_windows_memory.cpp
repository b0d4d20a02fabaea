// A closed child window gives its engine back: twenty web windows opened (with the real web
// engine showing a loopback page) and closed leave the process's own memory where the first
// one left it, within a small margin. Memory, not time, is measured.
#include "child_guard.h"
#include "hosted_app.h"

#include "core/i18n/app_i18n.h"
#include "core/router/app_router.h"
#include "domain/window/link_opener.h"
#include "features/shell/web_view_host.h"
#include "features/window/web_tabs_controller.h"
#include "test_env.h"
#include "waits.h"

#include <QApplication>
#include <QProcess>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <malloc.h>
#include <unistd.h>

using namespace vt;
using namespace vt::test;

namespace {

constexpr int kCycles = 20;
// What twenty more windows may leave behind: allocator pages and the engine's own caches
// settle within a few megabytes; a leaked engine costs far more than this each time.
constexpr double kMarginMb = 12.0;

const QByteArray kPage = R"(<!doctype html>
<html><head><title>Loopback page</title></head>
<body style="font:24px sans-serif"><p>Served by the loopback backend</p></body></html>)";

double residentMb()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident size once it has held within a quarter megabyte over five reads in a row.
double settledResidentMb()
{
    double last = residentMb();
    int still = 0;
    (void)QTest::qWaitFor(
        [&] {
            const double now = residentMb();
            still = std::abs(now - last) < 0.25 ? still + 1 : 0;
            last = now;
            return still >= 5;
        },
        5000);
    return last;
}

} // namespace

class TestAppWindowsMemory : public QObject {
    Q_OBJECT
public:
    QString home;

private Q_SLOTS:
    void closedWindowsGiveTheirEngineBack()
    {
        DemoBackend demo;
        QVERIFY(demo.start());
        QVERIFY(demo.loadDefaultSeed());
        demo.loopback().serveFile(QStringLiteral("/page.html"), kPage, "text/html; charset=utf-8");
        QVERIFY(trustCa(demo.loopback().caFile()));
        QVERIFY(WebViewHost::engineInitialised());

        HostedApp h(demo);
        const QString url = demo.loopback().apiBase() + QStringLiteral("/page.html");
        double first = 0;
        QList<double> after;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            h.open(QString(), url);
            QTRY_VERIFY(h.tabsOf(cycle));
            QPointer<QQuickWindow> window = h.host->multiWindow().window(h.live().constFirst());
            QVERIFY(window);
            // Shown and loaded: the window takes the page's title.
            QTRY_COMPARE_WITH_TIMEOUT(window->title(), QStringLiteral("Loopback page"), 60000);
            h.tabsOf(cycle)->close(1);
            QTRY_VERIFY(!window);
            QTRY_VERIFY(!h.children.at(cycle));
            QTRY_VERIFY(h.live().isEmpty());
            // What the engine left for later deletion goes now.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The web engine cleans up after its view went: measured once the size holds.
            after << settledResidentMb();
            if (cycle == 0) {
                first = after.constLast();
            }
        }
        qInfo("resident memory after each close (MB): %s", qPrintable([&after] {
            QStringList parts;
            for (double mb : after) {
                parts << QString::number(mb, 'f', 1);
            }
            return parts.join(QStringLiteral(", "));
        }()));
        const double growth = after.constLast() - first;
        qInfo(
            "growth from the first close to the last: %.1f MB (margin %.1f MB)", growth, kMarginMb);
        QVERIFY2(growth < kMarginMb, qPrintable(QStringLiteral("%1 MB").arg(growth)));
    }

    // Pictures of the web window and the link pages for a person to look at, in Chinese and
    // English at 1280 and 420 wide: only when VANTORELL_SHOTS_DIR names a folder.
    void screenshots()
    {
        const QString out = qEnvironmentVariable("VANTORELL_SHOTS_DIR");
        if (out.isEmpty()) {
            QSKIP("VANTORELL_SHOTS_DIR is not set");
        }
        QDir().mkpath(out);
        DemoBackend demo;
        QVERIFY(demo.start());
        QVERIFY(demo.loadDefaultSeed());
        demo.loopback().serveFile(QStringLiteral("/page.html"), kPage, "text/html; charset=utf-8");
        demo.loopback().serveFile(QStringLiteral("/second.html"),
            QByteArray(kPage).replace("Loopback page", "第二个页面 Second page"),
            "text/html; charset=utf-8");
        QVERIFY(trustCa(demo.loopback().caFile()));
        HostedApp h(demo, true);
        QTRY_VERIFY(h.app.requests(QStringLiteral("/enterprise/im/getMessageList")) >= 1);
        h.settle();
        const QString base = demo.loopback().apiBase();
        h.open(QString(), base + QStringLiteral("/page.html"));
        QTRY_VERIFY(h.tabsOf(0));
        h.open(QString(), base + QStringLiteral("/second.html"));
        QPointer<QQuickWindow> web = h.host->multiWindow().window(h.live().constFirst());
        QTRY_COMPARE_WITH_TIMEOUT(web->title(), QStringLiteral("第二个页面 Second page"), 60000);
        AppRouter& router = h.app.get<AppRouter>();
        LinkOpener& links = h.app.get<LinkOpener>();
        const auto grab = [&out](QQuickWindow* window, const QString& name) {
            QVERIFY(settledGrab(*window).save(out + u'/' + name + QStringLiteral(".png")));
        };
        for (const QString& code : { QStringLiteral("zh-Hans"), QStringLiteral("en") }) {
            vt::test::await(h.app.get<AppI18n>().load(code));
            for (const int width : { 1280, 420 }) {
                const QString size = QString::number(width);
                web->resize(width, 800);
                grab(web, QStringLiteral("web-window-") + code + u'-' + size);
                h.app.window->resize(width, 800);
                links.openChatLink(QStringLiteral("https://example.org/articles/42?from=chat"));
                grab(h.app.window.get(), QStringLiteral("link-confirm-") + code + u'-' + size);
                router.pop();
                links.openChatLink(QStringLiteral("https://wechat.example.org/pay"));
                grab(h.app.window.get(), QStringLiteral("link-blocked-") + code + u'-' + size);
                router.pop();
            }
        }
    }

private:
    bool trustCa(const QString& caFile) const
    {
        const QString db = QStringLiteral("sql:") + home + QStringLiteral("/.pki/nssdb");
        QDir().mkpath(home + QStringLiteral("/.pki/nssdb"));
        if (QProcess::execute(QStringLiteral("certutil"),
                { QStringLiteral("-N"), QStringLiteral("-d"), db,
                    QStringLiteral("--empty-password") })
            != 0) {
            return false;
        }
        return QProcess::execute(QStringLiteral("certutil"),
                   { QStringLiteral("-A"), QStringLiteral("-d"), db, QStringLiteral("-n"),
                       QStringLiteral("vantorell-loopback"), QStringLiteral("-t"),
                       QStringLiteral("C,,"), QStringLiteral("-i"), caFile })
            == 0;
    }
};

int main(int argc, char** argv)
{
    vt::test::guardChildren();
    // Chromium's own sandbox refuses to run for root (the build machine's user).
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("VANTORELL_UNDER_TEST");
    // As the host prepares: the shared context and OpenGL only; the engine loads with the view.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    test::isolateStorage();
    TestAppWindowsMemory test;
    test.home = home.path();
    return QTest::qExec(&test, argc, argv);
}

#include "test_app_windows_memory.moc"
