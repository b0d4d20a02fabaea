/*
 * Loads the real QML pages into a window and reads their named items back, so the assertions cover
 * what is drawn rather than the controller alone. One service container and one QML engine are
 * composed in initTestCase and shared by the tests. show() builds a controller from the
 * container's services, passes it to the page as an initial property and returns the page with its
 * window. The engine must go before the container it was attached to.
 */
#include "await.h"
#include "prefs.h"
#include "screen_window.h"
#include "test_main.h"

#include "composition/composition.h"
#include "core/i18n/app_i18n.h"
#include "core/router/app_router.h"
#include "core/util/service_container.h"
#include "domain/window/link_opener.h"
#include "features/link/link_page_controller.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

// The two pages between a link and the user, on screen: what they show for an address, a
// text that is no address and nothing, and that only a web address can be continued to.
class TestLinkPages : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Declared before the container, which holds a plain pointer to this store, so the store is
    // destroyed after it.
    std::unique_ptr<CredentialStore> m_prefs;
    std::unique_ptr<ServiceContainer> m_container;
    std::unique_ptr<QQmlEngine> m_engine;

    // The page is declared after the window and so is destroyed first, while the window it is
    // shown in still exists.
    struct Shown {
        std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
        std::unique_ptr<QQuickItem> page;
        [[nodiscard]] QQuickItem* item(const char* name) const
        {
            return findItem(page.get(), QString::fromLatin1(name));
        }
        // False both for a hidden item and for one the page does not have; a test that cares about
        // the difference asks item() instead.
        [[nodiscard]] bool visible(const char* name) const
        {
            QQuickItem* found = item(name);
            return found && found->isVisible();
        }
    };

    // Returns a Shown with a null page when the QML cannot be created, so callers check page
    // before looking up items.
    Shown show(const char* file, const QString& url)
    {
        Shown shown;
        // Has no owner until the page exists: the failure branch deletes it by hand, and otherwise
        // the page becomes its parent.
        auto* controller = new LinkPageController(
            url, m_container->get<LinkOpener>(), m_container->get<AppRouter>());
        QQmlComponent component(m_engine.get(),
            QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Link/%1.qml").arg(QLatin1String(file))));
        // Initial properties are set before creation completes, so the page's bindings find the
        // controller and the url on first evaluation.
        shown.page.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            { { u"controller"_qs, QVariant::fromValue(controller) }, { u"url"_qs, url } })));
        if (!shown.page) {
            qWarning().noquote() << component.errorString();
            delete controller;
            return shown;
        }
        controller->setParent(shown.page.get());
        shown.window->resize(420, 800);
        // Sets the visual parent only; the unique_ptr in Shown still owns the page.
        shown.page->setParentItem(shown.window->contentItem());
        shown.page->setSize(QSizeF(420, 800));
        shown.window->show();
        // The tests wait for what they look at; exposure only saves them a frame.
        (void)QTest::qWaitForWindowExposed(shown.window.get());
        return shown;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_prefs = openPrefs(m_dir.filePath(u"prefs.ini"_qs));
        m_container = std::make_unique<ServiceContainer>();
        m_container->provide<CredentialStore>(m_prefs.get());
        composeMainWindow(*m_container);
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_qs);
        m_container->attachTo(m_engine.get());
        // The table has to be loaded before a page is shown, because the expected texts, such as
        // "Provided by example.org", are English.
        vt::test::await(m_container->get<AppI18n>().load(u"en"_qs));
    }
    void cleanupTestCase()
    {
        m_engine.reset();
        m_container.reset();
    }

    void confirmPage_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("providedBy"); // "" when the line is not shown
        QTest::addColumn<bool>("address");
        QTest::addColumn<bool>("canContinue");
        QTest::newRow("a web address")
            << u"https://example.org/a?b=1"_qs << u"Provided by example.org"_qs << true << true;
        QTest::newRow("text that is no address") << u"not a link"_qs << QString() << true << false;
        QTest::newRow("a script") << u"javascript:alert(1)"_qs << QString() << true << false;
        // Has a host, so the provider line appears, yet its scheme is not a web one, so continuing
        // stays disabled: the two are decided separately.
        QTest::newRow("another program's address")
            << u"myapp://host/open"_qs << u"Provided by host"_qs << true << false;
        QTest::newRow("nothing") << QString() << QString() << false << false;
    }
    void confirmPage()
    {
        QFETCH(QString, url);
        QFETCH(QString, providedBy);
        QFETCH(bool, address);
        QFETCH(bool, canContinue);
        const Shown shown = show("LinkConfirmPage", url);
        QVERIFY(shown.page);
        QCOMPARE(shown.visible("linkProvidedBy"), !providedBy.isEmpty());
        if (!providedBy.isEmpty()) {
            QCOMPARE(shown.item("linkProvidedBy")->property("text").toString(), providedBy);
        }
        QCOMPARE(shown.visible("linkAddress"), address);
        if (address) {
            QCOMPARE(shown.item("linkAddress")->property("text").toString(), url);
        }
        // The button is looked up for all rows, so it has to exist even where it is disabled.
        QCOMPARE(shown.item("linkContinue")->isEnabled(), canContinue);
        QVERIFY(shown.visible("linkCancel"));
    }

    void blockedPage()
    {
        const QString url = u"https://wechat.example.org/pay"_qs;
        const Shown shown = show("LinkBlockedPage", url);
        QVERIFY(shown.page);
        QVERIFY(shown.visible("linkAddressBox"));
        QCOMPARE(shown.item("linkAddress")->property("text").toString(), url);
        QVERIFY(shown.visible("linkBackButton"));
        QVERIFY(!shown.item("linkContinue")); // no way on to the link
        // Without an address the box around it is hidden as well, not shown empty.
        const Shown empty = show("LinkBlockedPage", QString());
        QVERIFY(!empty.visible("linkAddressBox"));
    }
};

VT_TEST_MAIN(TestLinkPages)
#include "test_link_pages.moc"
