// Child windows as the program runs them: the host's multi-window component makes each one
// with a real engine of the app, the main engine (signed in against the loopback demo
// backend) opens and reuses them through the window service, and links go where their
// safety class says.
#include "hosted_app.h"
#include "log_capture.h"

#include "core/channel/messenger.h"
#include "core/router/app_router.h"
#include "core/ws/ws_service.h"
#include "domain/window/desktop_window_service.h"
#include "domain/window/link_opener.h"
#include "features/link/link_page_controller.h"
#include "features/window/web_tabs_controller.h"

#include <QCoroSignal>
#include <QQuickWindow>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const QString kOfficial = QStringLiteral("https://www.vantorell.com/help?a=1&b=2");
const QString kOfficial2 = QStringLiteral("https://vantorell.com/about");
const QString kOther = QStringLiteral("https://example.org/a%20b?x=1&y=2");
const QString kBlocked = QStringLiteral("https://wechat.example.org/pay");

// A handler that never answers: the engine behind it is frozen.
QCoro::Task<QByteArray> never(QByteArray)
{
    QTimer idle;
    co_await qCoro(&idle, &QTimer::timeout);
    co_return {};
}

} // namespace

class TestAppWindows : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DemoBackend> m_demo;
    using Hosted = vt::test::HostedApp;

private Q_SLOTS:
    void init()
    {
        qputenv("VANTORELL_WEB_DOMAIN", "vantorell.com");
        m_demo = std::make_unique<DemoBackend>();
        QVERIFY(m_demo->start());
        QVERIFY(m_demo->loadDefaultSeed());
    }
    void cleanup() { m_demo.reset(); }

    // Two links give one web window with two tabs, the second shown; the window sized itself,
    // took the shown tab's title and answers the main window.
    void twoLinksOneWindowTwoTabs()
    {
        Hosted h(*m_demo);
        h.open(QString(), kOfficial);
        QTRY_COMPARE(h.live().size(), 1);
        QTRY_VERIFY(h.tabsOf(0));
        QQuickWindow* window = h.host->multiWindow().window(h.live().constFirst());
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(1000, 720));
        QCOMPARE(window->title(), QStringLiteral("www.vantorell.com"));
        QCOMPARE(h.tabsOf(0)->tabs().size(), 1);

        h.open(QStringLiteral("About"), kOfficial2);
        QCOMPARE(h.live().size(), 1);
        WebTabsController* tabs = h.tabsOf(0);
        QTRY_COMPARE(tabs->tabs().size(), 2);
        QCOMPARE(tabs->activeId(), 2);
        QCOMPARE(tabs->active()->url, kOfficial2);
        QCOMPARE(tabs->active()->title, QStringLiteral("About"));

        // The same address again shows its tab and makes no new one.
        h.open(QString(), kOfficial);
        QTRY_COMPARE(tabs->activeId(), 1);
        QCOMPARE(tabs->tabs().size(), 2);
        QCOMPARE(h.live().size(), 1);
        QCOMPARE(h.children.size(), 1);
    }

    // A window of the kind that does not answer "ping" within 800 ms is skipped and a new
    // one is made; the time runs on the main engine's clock.
    void frozenWindowIsReplaced()
    {
        Hosted h(*m_demo);
        h.open(QString(), kOfficial);
        QTRY_VERIFY(h.tabsOf(0));
        // Its engine stops answering the window channel.
        h.children.at(0)->container().get<MessengerEnd>().setHandler(
            DesktopWindowService::channelOf(DesktopWindowKind::web), never);

        LogCapture log;
        auto opening = h.app.get<DesktopWindowService>().openWeb(QString(), kOfficial2);
        // Nothing is made before the limit.
        QTest::qWait(50); // the ping is on its way and unanswered
        h.app.clock->advance(799);
        QTest::qWait(20);
        QCOMPARE(h.live().size(), 1);
        h.app.clock->advance(1);
        vt::test::await(std::move(opening));
        QCOMPARE(log.count(QStringLiteral("[窗口] 那颗 web 窗口叫不出来了，当作已经关掉：")), 1);
        QTRY_COMPARE(h.live().size(), 2);
        QTRY_VERIFY(h.tabsOf(1));
        QCOMPARE(h.tabsOf(1)->active()->url, kOfficial2);
        QCOMPARE(h.tabsOf(0)->tabs().size(), 1); // the frozen one was not told
    }

    // Closing the last tab closes the window, once; the next link makes a new window.
    void closingTheLastTabClosesTheWindow()
    {
        Hosted h(*m_demo);
        h.open(QString(), kOfficial);
        QTRY_VERIFY(h.tabsOf(0));
        QTRY_VERIFY(h.host->multiWindow().window(h.live().constFirst())->isVisible());
        h.open(QString(), kOfficial2);
        WebTabsController* tabs = h.tabsOf(0);
        QTRY_COMPARE(tabs->tabs().size(), 2);
        QPointer<QQuickWindow> window = h.host->multiWindow().window(h.live().constFirst());
        // The page's controller follows the tabs while the page is shown.
        QTRY_VERIFY(window->isVisible());
        QTRY_VERIFY(window->title() == u"vantorell.com"_qs);

        LogCapture log;
        tabs->close(2);
        QTRY_COMPARE(window->title(), u"www.vantorell.com"_qs);
        tabs->close(1);
        QTRY_VERIFY(!window);
        QTRY_VERIFY(!h.children.at(0));
        QCOMPARE(log.count(QStringLiteral("[网页窗] 标签关光了，这扇窗跟着关")), 1);
        QCOMPARE(h.live().size(), 0);

        h.open(QString(), kOfficial2);
        QTRY_COMPARE(h.live().size(), 1);
    }

    // Where a link from a message goes, by its class and scheme.
    void chatLinksGoByTheirClass()
    {
        Hosted h(*m_demo, true);
        QTRY_VERIFY(h.app.get<WsService>().clientId().has_value());
        QTRY_VERIFY(h.app.requests(u"/enterprise/im/getMessageList"_qs) >= 1);
        h.settle();
        AppRouter& router = h.app.get<AppRouter>();
        QTRY_COMPARE(router.path(), u"/"_qs);
        LinkOpener& links = h.app.get<LinkOpener>();

        // Nothing opens for what is not a web address; each is logged.
        const QStringList refused { u"file:///etc/passwd"_qs, u"javascript:alert(1)"_qs,
            u"myapp://host/open"_qs, u"/home/alice/notes.txt"_qs, u"C:\\Windows\\x.exe"_qs,
            u"http://"_qs, u"example"_qs };
        LogCapture log;
        for (const QString& link : refused) {
            links.openChatLink(link);
        }
        QCOMPARE(log.count(QStringLiteral("[链接] 只开 http/https 链接，这个不开：")),
            int(refused.size()));
        QTest::qWait(50); // nothing is on its way
        QCOMPARE(router.depth(), 1);
        QCOMPARE(h.live().size(), 0);

        // Blocked: the blocked page with the link.
        links.openChatLink(kBlocked);
        QCOMPARE(router.path(), u"/mine/linkBlocked"_qs);
        QCOMPARE(router.current().args.value(u"url"_qs).toString(), kBlocked);
        router.pop();

        // Another site: the confirmation page; continuing goes to the web window.
        links.openChatLink(kOther);
        QCOMPARE(router.path(), u"/mine/linkConfirm"_qs);
        QCOMPARE(router.current().args.value(u"url"_qs).toString(), kOther);
        QCOMPARE(h.live().size(), 0);
        LinkPageController confirm(kOther, links, router);
        QCOMPARE(confirm.host(), u"example.org"_qs);
        confirm.continueToLink();
        QCOMPARE(router.depth(), 1);
        QTRY_COMPARE(h.live().size(), 1);
        QTRY_VERIFY(h.tabsOf(0));
        QCOMPARE(h.tabsOf(0)->active()->url, kOther);

        // Official: straight to the web window, as a second tab.
        links.openChatLink(kOfficial);
        QCOMPARE(router.depth(), 1);
        QTRY_COMPARE(h.tabsOf(0)->tabs().size(), 2);
        QCOMPARE(h.tabsOf(0)->active()->url, kOfficial);
        QCOMPARE(h.live().size(), 1);
    }
};

QTEST_MAIN(TestAppWindows)
#include "test_app_windows.moc"
