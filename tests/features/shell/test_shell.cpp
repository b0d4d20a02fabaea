/*
 * Exercises the desktop shell around the pages: its flags, the 500 wide column, the wide layout
 * from 900 on, the counting of mounted frames, the router view's page stack and the web view's
 * fallback. Tests that need a window build their own fixture, load one of the small QML texts
 * below and drive it through flags, session guard, router or window width. They read the outcome
 * back from QML properties and named items. Results that arrive through events, frames or slides
 * are waited for, while those compared directly must hold at once. The environment variable
 * VANTORELL_UNDER_TEST is shared by the whole process, so a test that sets it also unsets it.
 */
#include "shell_fixture.h"
#include "test_main.h"

#include "await.h"
#include "core/i18n/app_i18n.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "features/shell/web_view_host.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;

namespace {

// The page copies the DesktopLayout values into properties of its own, so that C++ can read what a
// page inside the column sees.
const QByteArray kShellQml = R"(
import QtQuick
import Vantorell.Ui
DesktopShell {
    Rectangle {
        objectName: "page"
        anchors.fill: parent
        color: "white"
        readonly property real seenWindowWidth: DesktopLayout.windowWidth
        readonly property bool wide: DesktopLayout.wide
    }
}
)";

// Switching showFrame creates or destroys the frame scope through the Loader, which is how a test
// mounts and removes a frame at run time.
const QByteArray kFrameQml = R"(
import QtQuick
import Vantorell.Ui
DesktopShell {
    property alias showFrame: frameLoader.active
    Loader {
        id: frameLoader
        anchors.fill: parent
        active: true
        sourceComponent: DesktopFrameScope { objectName: "frameScope" }
    }
}
)";

const QByteArray kRootQml = R"(
import QtQuick
import Vantorell.Shell
RootApp {}
)";

// The handlers keep the last values signalled, so a test can look after the event. A lastProgress
// of -1 means that no progress has been reported yet.
const QByteArray kWebQml = R"(
import QtQuick
import Vantorell.Shell
HostedWebView {
    property int lastProgress: -1
    property string lastError
    onProgress: function(percent) { lastProgress = percent }
    onError: function(message) { lastError = message }
}
)";

// Gives an empty string for null, so a wait on the current page keeps trying while there is none.
// The name ends in a generated suffix, so compare it with startsWith.
QString classOf(const QObject* o)
{
    return o ? QString::fromLatin1(o->metaObject()->className()) : QString();
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The process may inherit the variable from its environment; the tests start from it being
    // unset.
    void initTestCase() { qunsetenv("VANTORELL_UNDER_TEST"); }

    void flagsDefaultOffUnderTheTestRunner()
    {
        qputenv("VANTORELL_UNDER_TEST", "true");
        DesktopFlags underTest(nullptr);
        QVERIFY(!underTest.shell());
        QVERIFY(!underTest.features());
        // Only the exact text "true" is shown to turn the flags off; "1" leaves them on, just as
        // an unset variable does.
        qputenv("VANTORELL_UNDER_TEST", "1");
        DesktopFlags other(nullptr);
        QVERIFY(other.shell() && other.features());
        qunsetenv("VANTORELL_UNDER_TEST");
        DesktopFlags normal(nullptr);
        QVERIFY(normal.shell() && normal.features());
        // Removing a frame when none is mounted leaves the count at 0 and does not take it to -1.
        normal.removeFrame();
        QCOMPARE(normal.frameCount(), 0);
    }

    void column_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("shellOn");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<bool>("grey");

        // The column applies only above 500, with the shell on and no frame mounted. The rows at
        // 500 and 501 pin that edge, and the last two each lift one of the other conditions at
        // 1280.
        QTest::newRow("500 wide: unchanged") << 500 << true << 0 << 500 << false;
        QTest::newRow("501 wide: 500 column") << 501 << true << 0 << 500 << true;
        QTest::newRow("1280 wide: 500 column") << 1280 << true << 0 << 500 << true;
        QTest::newRow("frame mounted: full width") << 1280 << true << 1 << 1280 << false;
        QTest::newRow("shell off: full width") << 1280 << false << 0 << 1280 << false;
    }

    void column()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, shellOn);
        QFETCH(int, frames);
        QFETCH(int, columnWidth);
        QFETCH(bool, grey);

        ShellFixture f;
        // Flags and frames are set before loading, so the first layout is already the one under
        // test.
        f.flags().setShell(shellOn);
        for (int i = 0; i < frames; ++i) {
            f.flags().addFrame();
        }
        QVERIFY(f.load(kShellQml, windowWidth));
        auto* page = f.find("page");
        QVERIFY(page);
        QCOMPARE(page->width(), qreal(columnWidth));
        // The column is centred on a whole pixel. At 501 the margin is 0.5, which qRound takes to
        // 1; at 1280 it is 390; at full width it is 0.
        QCOMPARE(page->mapToScene({ 0, 0 }).x(), qreal(qRound((windowWidth - columnWidth) / 2.0)));
        QCOMPARE(f.root->property("columned").toBool(), grey);
    }

    void wideLayout_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("features");
        QTest::addColumn<bool>("wide");
        // The rows at 899 and 900 pin the threshold. In the last row the width would be enough,
        // but the features flag alone keeps the layout narrow.
        QTest::newRow("899 is narrow") << 899 << true << false;
        QTest::newRow("900 is wide") << 900 << true << true;
        QTest::newRow("1280 is wide") << 1280 << true << true;
        QTest::newRow("no desktop features") << 1280 << false << false;
    }

    void wideLayout()
    {
        QFETCH(int, windowWidth);
        QFETCH(bool, features);
        QFETCH(bool, wide);
        // The fixture turns the shell on whatever it is given for features, so the 500 column is
        // expected in the last row too.
        ShellFixture f(features);
        QVERIFY(f.load(kShellQml, windowWidth));
        auto* page = f.find("page");
        // The page itself sits in the 500 column but sees the real window width.
        QCOMPARE(page->width(), 500.0);
        QCOMPARE(page->property("seenWindowWidth").toDouble(), double(windowWidth));
        QCOMPARE(page->property("wide").toBool(), wide);
    }

    void wideLayoutFollowsTheWindowAndTheFlag()
    {
        ShellFixture f;
        QVERIFY(f.load(kShellQml, 899));
        auto* page = f.find("page");
        QVERIFY(!page->property("wide").toBool());
        f.resize(900);
        // A resize reaches QML through window events and has to be waited for. The flag changes
        // below act through bindings and are checked straight away.
        QTRY_VERIFY(page->property("wide").toBool());
        f.flags().setFeatures(false);
        QVERIFY(!page->property("wide").toBool());
        f.flags().setFeatures(true);
        QVERIFY(page->property("wide").toBool());
        f.resize(640);
        QTRY_VERIFY(!page->property("wide").toBool());
    }

    void frameScopeCountsAfterAFrame()
    {
        ShellFixture f;
        QVERIFY(f.load(kFrameQml, 1280));
        auto* scope = f.find("frameScope");
        QVERIFY(scope);
        // Mounting the scope does not count at once, so the test waits for the 1 before it looks
        // at the width.
        QTRY_COMPARE(f.flags().frameCount(), 1);
        QVERIFY(scope->property("counted").toBool());
        QTRY_COMPARE(f.root->property("columnWidth").toDouble(), 1280.0);
        QVERIFY(!f.root->property("columned").toBool());

        // Removed: the count drops one frame later and the column returns.
        f.root->setProperty("showFrame", false);
        // Compared without a wait on purpose: right after the removal the old count must still
        // stand.
        QCOMPARE(f.flags().frameCount(), 1);
        QTRY_COMPARE(f.flags().frameCount(), 0);
        QTRY_COMPARE(f.root->property("columnWidth").toDouble(), 500.0);

        // Mounting again must count again, which shows that the earlier removal left the count in
        // order.
        f.root->setProperty("showFrame", true);
        QTRY_COMPARE(f.flags().frameCount(), 1);
    }

    void routerViewFollowsTheRouter()
    {
        // Desktop features are off, so the sign-in page stays narrow even in a window 1280 wide.
        ShellFixture f(false);
        auto& guard = f.container->get<SessionGuard>();
        auto& router = f.container->get<AppRouter>();
        QVERIFY(f.load(kRootQml, 1280));
        auto* view = f.root->property("routerView").value<QQuickItem*>();
        QVERIFY(view);
        // Asked anew on each call, because the current item is a different object after nearly
        // every step below.
        const auto current = [view] { return view->property("currentItem").value<QQuickItem*>(); };
        const auto depth = [view] { return view->property("depth").toInt(); };
        // A framed route's page sits inside the frame page.
        const auto pageName = [current] {
            QQuickItem* item = current();
            if (auto* inner = item ? item->property("page").value<QQuickItem*>() : nullptr) {
                item = inner;
            }
            return item ? item->objectName() : QString();
        };

        // Until the guard is updated the router stays on the splash location. An update with false
        // first leads to sign-in, one with true first leads to home.
        QCOMPARE(router.path(), QStringLiteral("/splash"));
        QTRY_COMPARE(depth(), 1);

        guard.update(false, true);
        QTRY_VERIFY(QString::fromLatin1(current()->metaObject()->className())
                        .startsWith(QStringLiteral("LoginPage")));
        // Sign-in takes the place of the splash page; had it been stacked on top, the depth would
        // be 2.
        QCOMPARE(depth(), 1);

        guard.update(true, true);
        QTRY_VERIFY(classOf(current()).startsWith(QLatin1String("HomeShell")));

        router.push(QStringLiteral("/index/qrcode"));
        // Pushed with no wait after the push before it, so the view has to take both: home, qrcode
        // and chat make 3. The %20 in the query must reach the page decoded, as "c 1".
        router.push(QStringLiteral("/message/chat?id=c%201"));
        QTRY_VERIFY(classOf(current()).startsWith(QLatin1String("ChatScreen")));
        QCOMPARE(current()->property("conversationId").toString(), QStringLiteral("c 1"));
        QCOMPARE(depth(), 3);
        // Lets the slide finish, so that the replace below starts from a view at rest.
        QTRY_VERIFY(!view->property("busy").toBool());

        // Replacing swaps the top page and keeps the depth at 3, so the pop that follows uncovers
        // qrcode at depth 2.
        router.replace(QStringLiteral("/compass/moments"));
        QTRY_COMPARE(pageName(), QStringLiteral("placeholderPage"));
        QCOMPARE(depth(), 3);

        QVERIFY(router.pop());
        QTRY_COMPARE(pageName(), QStringLiteral("qrcodePage"));
        QCOMPARE(depth(), 2);

        // Unlike push, go() drops the stack: the depth falls from 2 to 1. A location without a
        // route still gets a page, which is handed the full location, query included.
        router.go(QStringLiteral("/no/such?x=1"));
        QTRY_VERIFY(classOf(current()).startsWith(QLatin1String("RouteNotFoundPage")));
        QCOMPARE(current()->property("path").toString(), QStringLiteral("/no/such?x=1"));
        // It names the fault in the user's language, with the location inside its text.
        {
            auto& i18n = f.container->get<AppI18n>();
            auto* title = current()->findChild<QQuickItem*>(QStringLiteral("notFoundTitle"));
            auto* text = current()->findChild<QQuickItem*>(QStringLiteral("notFoundPath"));
            QVERIFY(title && text);
            QCOMPARE(title->property("text").toString(), i18n.t(u"common.pageNotFound"_qs));
            QCOMPARE(text->property("text").toString(),
                i18n.t(u"common.routeUnmatched"_qs, { { u"path"_qs, u"/no/such?x=1"_qs } }));
        }
        QCOMPARE(depth(), 1);
        QTRY_VERIFY(!view->property("busy").toBool());

        // Signing out from deep in the stack lands on sign-in with one page.
        router.push(QStringLiteral("/index/qrcode"));
        QTRY_COMPARE(depth(), 2);
        // The guard, not a router call, causes this move, and it must clear the pushed page as
        // well.
        guard.update(false, true);
        QTRY_VERIFY(QString::fromLatin1(current()->metaObject()->className())
                        .startsWith(QStringLiteral("LoginPage")));
        QCOMPARE(depth(), 1);
    }

    // Only the top page shows once a slide ends; a popped or replaced page goes, a page pushed
    // over stays hidden and comes back where it was; a change during a slide ends that slide
    // first; pages fill the view at any size. A page sliding in already stands where it comes to
    // rest: a test (or a user) reading a place on it mid-slide presses there once it ends.
    void routerViewKeepsOnlyTheTopPageShown()
    {
        ShellFixture f;
        auto& guard = f.container->get<SessionGuard>();
        auto& router = f.container->get<AppRouter>();
        // Signed in before the view is loaded, so that its first page is home.
        guard.update(true, true);
        QVERIFY(f.load(kRootQml, 1280));
        auto* view = f.root->property("routerView").value<QQuickItem*>();
        QVERIFY(view);
        const auto current = [view] { return view->property("currentItem").value<QQuickItem*>(); };
        const auto busy = [view] { return view->property("busy").toBool(); };
        // Where a page stands, sliding or still: shown at the view's origin and size, and so
        // mapped into the window where the view is.
        const auto restsShown = [view](QQuickItem* page) {
            // x() covers only the page's own offset. Comparing the mapped origins also catches a
            // shift or transform between the page and the view.
            return page && page->isVisible() && page->x() == 0 && page->width() == view->width()
                && page->height() == view->height()
                && page->mapToScene(QPointF(0, 0)) == view->mapToScene(QPointF(0, 0));
        };
        QTRY_VERIFY(classOf(current()).startsWith(QLatin1String("HomeShell")));
        // QPointer turns null when the item is destroyed, which lets the checks below tell a page
        // that is gone from one that is merely hidden.
        QPointer<QQuickItem> home = current();
        QVERIFY(restsShown(home));

        router.push(QStringLiteral("/index/qrcode"));
        // Read with no wait: the new page is current as soon as push() returns, while the slide is
        // still running.
        QPointer<QQuickItem> qrcode = current();
        QVERIFY(qrcode && qrcode != home);
        QVERIFY(busy());
        QVERIFY(restsShown(qrcode));
        QVERIFY(home->isVisible()); // slides out beside the page coming in
        QTRY_VERIFY(!busy());
        QVERIFY(restsShown(qrcode));
        QVERIFY(home && !home->isVisible());

        // Pushed and at once popped, mid-slide: the first slide ends before the pop starts.
        router.push(QStringLiteral("/compass/moments"));
        QPointer<QQuickItem> moments = current();
        QVERIFY(busy());
        QVERIFY(router.pop());
        QCOMPARE(current(), qrcode.data());
        QTRY_VERIFY(!busy());
        // Hiding the popped page is not enough, it must be destroyed. That may happen after the
        // slide, hence a wait of its own.
        QTRY_VERIFY(moments.isNull());
        QVERIFY(restsShown(qrcode));
        // Home lies two levels below the popped page and must not have been shown by the
        // interrupted slide.
        QVERIFY(!home->isVisible());

        router.replace(QStringLiteral("/compass/moments"));
        QTRY_VERIFY(!busy());
        QTRY_VERIFY(qrcode.isNull());
        // Home and the replacing page make 2; qrcode was destroyed, not kept beneath.
        QCOMPARE(view->property("depth").toInt(), 2);

        QVERIFY(router.pop());
        // The very same home object returns, not a new one, so whatever state the page held is
        // still there.
        QCOMPARE(current(), home.data());
        QVERIFY(busy());
        QVERIFY(restsShown(home));
        QTRY_VERIFY(!busy());
        QVERIFY(restsShown(home));

        // The page follows the window.
        f.resize(1000);
        // The fixture passes the window's new width on to the root, and the page must follow from
        // 1280 to 1000 through the view. The height is left as it was.
        QTRY_COMPARE(home->width(), 1000.0);
        QCOMPARE(home->height(), view->height());
    }

    void routerViewStartsFromTheWholeStack()
    {
        ShellFixture f(false);
        auto& guard = f.container->get<SessionGuard>();
        auto& router = f.container->get<AppRouter>();
        guard.update(true, true);
        // Pushed while no view exists yet. The view must build its pages from the router's stack
        // on load, so the depth is 2 at once, with no wait.
        router.push(QStringLiteral("/index/qrcode"));
        QVERIFY(f.load(kRootQml, 800));
        auto* view = f.root->property("routerView").value<QQuickItem*>();
        QCOMPARE(view->property("depth").toInt(), 2);
        // A framed route: its page sits inside the frame page.
        auto* frame = view->property("currentItem").value<QQuickItem*>();
        QCOMPARE(frame->property("page").value<QQuickItem*>()->objectName(),
            QStringLiteral("qrcodePage"));
    }

    void loadableAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loadable");
        QTest::newRow("https") << "https://example.com/a?b=1" << true;
        QTest::newRow("http upper case") << "HTTP://example.com" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///x" << false;
        QTest::newRow("relative") << "/mine/webview" << false;
        QTest::newRow("empty") << "" << false;
    }

    void loadableAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, loadable);
        WebViewHost host(nullptr);
        QCOMPARE(host.isLoadable(address), loadable);
        if (!loadable) {
            // Called only for refused addresses, so running the test does not open a browser.
            QVERIFY(!host.openInBrowser(address));
        }
    }

    void webViewFallsBackUnderTest()
    {
        // Set before the fixture is built, so that the web view host is composed with the variable
        // in place.
        qputenv("VANTORELL_UNDER_TEST", "true");
        ShellFixture f;
        QVERIFY(!f.container->get<WebViewHost>().engineAvailable());
        qunsetenv("VANTORELL_UNDER_TEST");
        f.flags().setShell(true);
        QVERIFY(f.load(kWebQml, 500));
        f.root->setProperty("url", QStringLiteral("https://example.com/page"));

        auto* engineLoader = f.find("engineLoader");
        QVERIFY(engineLoader);
        QVERIFY(!engineLoader->property("active").toBool());
        // The fallback loads nothing but still reports 100, so whoever waits for progress sees it
        // finish. The value starts at -1, so the 100 must have come from a signal.
        QTRY_COMPARE(f.root->property("lastProgress").toInt(), 100);
        auto* address = f.find("fallbackAddress");
        QVERIFY(address);
        QCOMPARE(address->property("text").toString(), QStringLiteral("https://example.com/page"));
        // In this harness the tip shows up as its text key, not as a translated sentence.
        QCOMPARE(f.find("fallbackTip")->property("text").toString(),
            QStringLiteral("webview.desktopTip"));

        // A new address on a failed view loads nothing; the page names the new one.
        f.root->setProperty("url", QStringLiteral("https://example.com/other"));
        QVERIFY(!engineLoader->property("active").toBool());
        QCOMPARE(address->property("text").toString(), QStringLiteral("https://example.com/other"));

        // The browser button refuses what it may not open.
        f.root->setProperty("url", QStringLiteral("file:///etc/passwd"));
        auto* button = f.find("fallbackOpen");
        QVERIFY(button);
        // Raises the button's signal directly, without a mouse event. The file address is one that
        // isLoadable() refuses, so the refusal must come back through onError.
        QMetaObject::invokeMethod(button, "clicked");
        QTRY_COMPARE(f.root->property("lastError").toString(), QStringLiteral("launch failed"));
    }

    void webViewFallsBackWhenTheEngineWasNotPrepared()
    {
        // This process never prepared QtWebEngine, so the engine is not offered.
        QVERIFY(!WebViewHost::engineInitialised());
        ShellFixture f;
        QVERIFY(!f.container->get<WebViewHost>().engineAvailable());
    }
};

VT_TEST_MAIN(TestShell)
#include "test_shell.moc"
