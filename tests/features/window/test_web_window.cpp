/*
 * Tests the tabs of a web window at three levels: the controller's list, the item model over it,
 * and the QML page with its window. Most cases drive a WebTabsController directly and compare ids,
 * the active tab and the number of changed signals. The window cases add a WebWindowController,
 * whose requests travel through an in-process messenger to a recording host, so no native child
 * window is needed. Those requests arrive later, which is why they are awaited, while the tab list
 * itself is checked straight after each call. Each case builds its own controller, so the literal
 * ids in it count from 1.
 */
#include "await.h"
#include "log_capture.h"
#include "prefs.h"
#include "test_main.h"

#include "composition/composition.h"
#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/i18n/app_i18n.h"
#include "core/platform/desktop_window_native.h"
#include "core/util/service_container.h"
#include "features/window/web_tab_model.h"
#include "features/window/web_tabs_controller.h"
#include "features/window/web_window_controller.h"
#include "waits.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

// Three addresses with different hosts, so a tab opened without a title can be told apart by its
// host alone.
const QString kA = QStringLiteral("https://a.example/");
const QString kB = QStringLiteral("https://b.example/x");
const QString kC = QStringLiteral("https://c.example/y");

// Ids in tab order, so one comparison checks both which tabs exist and where they stand.
QList<int> idsOf(const WebTabsController& tabs)
{
    QList<int> ids;
    for (const WebTab& tab : tabs.tabs()) {
        ids << tab.id;
    }
    return ids;
}

// Items by object name, through the visual tree (a repeater's items have no object parent).
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> out;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) {
            out << child;
        }
        // The search goes on below a match too, and puts an item before its descendants; siblings
        // come out in childItems order, which the page test uses as the tab order.
        out << itemsNamed(child, name);
    }
    return out;
}

// The host's side of a child window's own channel: what the window was asked to do.
struct NativeWindow {
    // The messenger is declared first because both ends below are built on it and must be
    // destroyed before it.
    Messenger messenger;
    MethodChannel host { DesktopWindowNative::kChannel, messenger.host() };
    DesktopWindowNative app { messenger.app() };
    QStringList titles;
    int closes = 0;

    NativeWindow()
    {
        // The handler captures this, so the struct has to stay where it was built. Any other
        // method is answered with success and leaves no trace in the records.
        host.setSyncMethodCallHandler([this](const MethodCall& call) {
            if (call.method == u"setTitle") {
                titles << call.arguments.toString();
            } else if (call.method == u"close") {
                ++closes;
            }
            return MethodResult::success();
        });
    }
};

} // namespace

class TestWebWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabIdsAreNeverReused()
    {
        WebTabsController tabs(QString(), kA);
        QCOMPARE(idsOf(tabs), QList<int> { 1 });
        QCOMPARE(tabs.activeId(), 1);
        QCOMPARE(tabs.active()->title, u"a.example"_qs); // the host when no title is given
        tabs.open(u"B"_qs, kB);
        QCOMPARE(idsOf(tabs), (QList<int> { 1, 2 }));
        tabs.close(2);
        tabs.open(QString(), kC);
        // Tab 2 is gone but its number is spent: the next tab gets 3. A reused id would let a late
        // call meant for the closed tab hit the new one.
        QCOMPARE(idsOf(tabs), (QList<int> { 1, 3 }));
        QCOMPARE(tabs.activeId(), 3);

        // A title without an address opens no tab. The empty state is id 0, index -1 and a null
        // active tab, so real ids must start above 0.
        WebTabsController empty(u"t"_qs, QString());
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty.activeId(), 0);
        QCOMPARE(empty.activeIndex(), -1);
        QVERIFY(!empty.active());
    }

    void openingAnOpenAddressShowsItsTab()
    {
        WebTabsController tabs(u"first"_qs, kA);
        tabs.open(QString(), kB);
        // The spy starts after the setup, so the counts below cover just the calls that follow.
        QSignalSpy changed(&tabs, &WebTabsController::changed);
        tabs.open(u"another title"_qs, kA);
        QCOMPARE(idsOf(tabs), (QList<int> { 1, 2 }));
        QCOMPARE(tabs.activeId(), 1);
        // The tab keeps its first title; the one passed with the repeated address is dropped.
        QCOMPARE(tabs.active()->title, u"first"_qs);
        QCOMPARE(changed.size(), 1);
        // Differing by a trailing "/" is another address; an empty one is nothing.
        tabs.open(QString(), u"https://a.example"_qs);
        QCOMPARE(tabs.tabs().size(), 3);
        tabs.open(u"x"_qs, QString());
        QCOMPARE(tabs.tabs().size(), 3);
        // One signal for going back to tab 1 and one for the new third tab; the empty address sent
        // none.
        QCOMPARE(changed.size(), 2);
        // Activating the shown tab or an unknown one changes nothing.
        tabs.activate(3);
        tabs.activate(99);
        QCOMPARE(changed.size(), 2);
        tabs.activate(2);
        QCOMPARE(tabs.activeId(), 2);
        QCOMPARE(changed.size(), 3);
    }

    void closingPicksTheNeighbour_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("shownAfter");
        // Ids 1, 2 and 3 are open in each row. Closing the shown tab 2 moves to 3, but closing the
        // shown tab 3 has no next and falls back to 2.
        QTest::newRow("middle shown: the next") << 2 << 2 << 3;
        QTest::newRow("last shown: the one before") << 3 << 3 << 2;
        QTest::newRow("first shown: the next") << 1 << 1 << 2;
        QTest::newRow("another closed: unchanged") << 2 << 3 << 2;
        QTest::newRow("unknown: unchanged") << 2 << 7 << 2;
    }
    void closingPicksTheNeighbour()
    {
        QFETCH(int, active);
        QFETCH(int, closed);
        QFETCH(int, shownAfter);
        WebTabsController tabs(QString(), kA);
        tabs.open(QString(), kB);
        tabs.open(QString(), kC);
        tabs.activate(active);
        // The tester checks the model's row signals while the tab is closed. The model is a child
        // of tabs, which deletes it, and the tester is declared after tabs so that it goes first.
        QAbstractItemModelTester tester(
            new WebTabModel(tabs, &tabs), QAbstractItemModelTester::FailureReportingMode::QtTest);
        tabs.close(closed);
        QCOMPARE(tabs.activeId(), shownAfter);
    }

    void pageTitles()
    {
        WebTabsController tabs(QString(), kA);
        QSignalSpy changed(&tabs, &WebTabsController::changed);
        // Surrounding spaces are cut before the title is stored, and from then on the label shows
        // the page title instead of the host.
        tabs.setPageTitle(1, u"  Page A  "_qs);
        QCOMPARE(tabs.active()->pageTitle, u"Page A"_qs);
        QCOMPARE(tabs.active()->label(), u"Page A"_qs);
        tabs.setPageTitle(1, u"   "_qs); // spaces keep the previous one
        tabs.setPageTitle(1, u"Page A"_qs);
        tabs.setPageTitle(9, u"other"_qs);
        QCOMPARE(tabs.active()->pageTitle, u"Page A"_qs);
        // Of the four calls just the first counts: blank text, the same title again and an unknown
        // id emit nothing.
        QCOMPARE(changed.size(), 1);
    }

    void modelFollowsTheTabs()
    {
        WebTabsController tabs(QString(), kA);
        WebTabModel model(tabs);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        tabs.open(u"B"_qs, kB);
        tabs.open(u"C"_qs, kC);
        // Tab 2 sits in row 1. Its page title "Bee" replaces the opening title "B" as label, while
        // tab 3 keeps "C".
        tabs.setPageTitle(2, u"Bee"_qs);
        tabs.activate(1);
        QCOMPARE(model.rowCount(), 3);
        const auto at = [&model](int row, int role) { return model.data(model.index(row), role); };
        QCOMPARE(at(1, WebTabModel::LabelRole).toString(), u"Bee"_qs);
        QCOMPARE(at(2, WebTabModel::LabelRole).toString(), u"C"_qs);
        QCOMPARE(at(0, WebTabModel::ActiveRole).toBool(), true);
        QCOMPARE(at(2, WebTabModel::ActiveRole).toBool(), false);
        // Closing the shown first row moves tab 2 up to row 0 and makes it the active one, so both
        // the row and the role must change.
        tabs.close(1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(at(0, WebTabModel::TabIdRole).toInt(), 2);
        QCOMPARE(at(0, WebTabModel::ActiveRole).toBool(), true);
    }

    // The window's title follows the shown tab; the last tab closed closes the window once and
    // leaves the title alone.
    void windowFollowsItsTabs()
    {
        NativeWindow native;
        WebTabsController tabs(QString(), kA);
        WebWindowController window(tabs, native.app);
        LogCapture log;
        tabs.open(u"B"_qs, kB);
        // The list is compared whole: the title of the tab that was open before the window
        // controller existed is not sent.
        QTRY_COMPARE(native.titles, QStringList { u"B"_qs });
        tabs.setPageTitle(2, u"Bee page"_qs);
        QTRY_COMPARE(native.titles.size(), 2);
        QCOMPARE(native.titles.last(), u"Bee page"_qs);
        QCOMPARE(log.count(u"[网页窗] 2 个标签，当前=Bee page"_qs), 1);
        tabs.close(2);
        // Tab 1 has had no page title, so the window title returns to its host.
        QTRY_COMPARE(native.titles.last(), u"a.example"_qs);
        const int titlesBefore = int(native.titles.size());
        tabs.close(1);
        QTRY_COMPARE(native.closes, 1);
        QVERIFY(window.closing());
        // Neither call can change the list any more: the id is gone and the address is empty. The
        // pause then gives a wrongly repeated close or title time to arrive before the counts are
        // compared.
        tabs.close(1);
        tabs.open(QString(), QString());
        negativeCheckPause(20); // nothing else is sent
        QCOMPARE(native.closes, 1);
        QCOMPARE(native.titles.size(), titlesBefore);
        QCOMPARE(log.count(u"[网页窗] 标签关光了，这扇窗跟着关"_qs), 1);
    }

    // The page: one chip per tab, only the shown tab's view visible, and a page that fails
    // shows the retry in its own tab.
    void pageShowsTabsAndFailures()
    {
        QTemporaryDir dir;
        // Declared before the container, which is given a plain pointer to it, so the store
        // outlives its user.
        auto prefs = openPrefs(dir.filePath(u"prefs.ini"_qs));
        ServiceContainer container;
        container.provide<CredentialStore>(prefs.get());
        composeMainWindow(container);
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        container.attachTo(&engine);
        vt::test::await(container.get<AppI18n>().load(u"en"_qs));

        NativeWindow native;
        // An ftp address is chosen because the system browser may not be asked to open it, which
        // gives a failure without launching anything.
        WebTabsController tabs(QString(), u"ftp://files.example/x"_qs);
        // Held by plain pointer so that it can be deleted by hand after the page that uses it.
        auto* controller = new WebWindowController(tabs, native.app);
        QQmlComponent component(
            &engine, QUrl(u"qrc:/qt/qml/Vantorell/Window/DesktopWebWindow.qml"_qs));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            { { u"controller"_qs, QVariant::fromValue(controller) } }));
        QVERIFY2(made, qPrintable(component.errorString()));
        auto* page = qobject_cast<QQuickItem*>(made.get());
        QQuickWindow window;
        window.resize(1000, 720);
        // This sets the visual parent only; the page still belongs to made.
        page->setParentItem(window.contentItem());
        page->setSize(QSizeF(1000, 720));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto chips = [page] {
            return page->findChild<QQuickItem*>(u"webTabStrip"_qs)->property("count").toInt();
        };
        QCOMPARE(chips(), 1);
        tabs.open(QString(), kB);
        QTRY_COMPARE(chips(), 2);
        QList<QQuickItem*> views;
        // The lookup sits inside the macro so that each retry searches again until both views have
        // been created.
        QTRY_COMPARE((views = itemsNamed(page, u"webTabView"_qs)).size(), 2);
        QTRY_VERIFY(!views.at(0)->isVisible() && views.at(1)->isVisible());

        // Without the web engine (tests) each tab shows the system-browser page; an address
        // the browser may not open fails in its own tab only.
        tabs.activate(1);
        QTRY_VERIFY(views.at(0)->isVisible());
        // The search starts at the first tab's view because each tab has items with these same
        // names.
        QObject* open = itemsNamed(views.at(0), u"fallbackOpen"_qs).value(0);
        QVERIFY(open);
        QMetaObject::invokeMethod(open, "clicked");
        QTRY_COMPARE(views.at(0)->property("error").toString(), u"launch failed"_qs);
        QCOMPARE(views.at(1)->property("error").toString(), QString());
        QQuickItem* failure = itemsNamed(views.at(0), u"webTabFailure"_qs).value(0);
        QVERIFY(failure && failure->isVisible());
        // Retry makes the view anew.
        QMetaObject::invokeMethod(itemsNamed(views.at(0), u"webTabRetry"_qs).value(0), "clicked");
        // Compared without waiting: the click itself must clear the error.
        QCOMPARE(views.at(0)->property("error").toString(), QString());
        QTRY_VERIFY(!failure->isVisible());
        QTRY_VERIFY(!itemsNamed(views.at(0), u"fallbackOpen"_qs).isEmpty());
        // The page goes before its controller, so nothing in it is left bound to a deleted object.
        made.reset();
        delete controller;
    }
};

VT_TEST_MAIN(TestWebWindow)
#include "test_web_window.moc"
