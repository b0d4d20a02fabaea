#include "child_guard.h"
#include "shell_fixture.h"

#include "features/shell/web_view_host.h"
#include "loopback_backend.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Vantorell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vantorell_RouterPlugin)
Q_IMPORT_QML_PLUGIN(Vantorell_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vantorell_SplashPlugin)

using namespace vt;

namespace {

const QByteArray kWebQml = R"(
import QtQuick
import Vantorell.Shell
HostedWebView {
    property int lastProgress: -1
    property string lastError
    property string lastTitle
    onProgress: function(percent) { lastProgress = percent }
    onError: function(message) { lastError = message }
    onTitleReceived: function(title) { lastTitle = title }
}
)";

const QByteArray kPage = R"(<!doctype html>
<html><head><title>Loopback page</title></head>
<body style="background:#2e7d32;color:white;font:32px sans-serif">
<p>Served by the loopback backend</p></body></html>)";

} // namespace

// The embedded engine, prepared as the host prepares it and loaded by the first view, showing
// a page of the loopback backend over HTTPS. Chromium trusts the backend's CA through an NSS
// database in a throw-away home folder, as a user's system would trust a real CA.
class TestWebEngine : public QObject {
    Q_OBJECT
public:
    QString home;

private Q_SLOTS:
    void showsAPageFromALocalServer()
    {
        test::LoopbackBackend backend;
        QVERIFY(backend.start());
        backend.serveFile(QStringLiteral("/page.html"), kPage, "text/html; charset=utf-8");
        QVERIFY(trustCa(backend.caFile()));

        QVERIFY(WebViewHost::engineInitialised());
        ShellFixture f;
        QVERIFY(f.container->get<WebViewHost>().engineAvailable());
        QVERIFY(f.load(kWebQml, 800, 600));
        f.root->setProperty("url", backend.apiBase() + QStringLiteral("/page.html"));

        QTRY_COMPARE_WITH_TIMEOUT(
            f.root->property("lastTitle").toString(), QStringLiteral("Loopback page"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(f.root->property("lastProgress").toInt(), 100, 30000);
        QCOMPARE(f.root->property("lastError").toString(), QString());
        auto* fallback = f.find("fallbackLoader");
        QVERIFY(!fallback->property("active").toBool());

        // An address the view may not load is refused with an error, never loaded.
        f.root->setProperty("url", QStringLiteral("file:///etc/hostname"));
        QTRY_COMPARE(
            f.root->property("lastError").toString(), QStringLiteral("unsupported address"));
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
    QGuiApplication app(argc, argv);
    test::isolateStorage();
    TestWebEngine test;
    test.home = home.path();
    return QTest::qExec(&test, argc, argv);
}

#include "test_web_engine.moc"
