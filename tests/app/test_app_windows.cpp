// Child windows as the program runs them: the host's multi-window component makes each one
// with a real engine of the app, the main engine (signed in against the loopback demo
// backend) opens and reuses them through the window service, and links go where their
// safety class says.
#include "hosted_app.h"

#include "channels/child_window_handler.h"
#include "log_capture.h"
#include "test_main.h"

#include "composition/chat_pages.h"
#include "core/channel/messenger.h"
#include "core/i18n/app_i18n.h"
#include "core/platform/multi_window.h"
#include "core/router/app_router.h"
#include "core/util/clock.h"
#include "core/ws/ws_service.h"
#include "data/db/app_database.h"
#include "data/db/message_dao.h"
#include "data/repo/news_repository.h"
#include "domain/chat/message_sender.h"
#include "domain/window/desktop_window_service.h"
#include "domain/window/link_opener.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_conversation.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_window_controller.h"
#include "features/home/home_pages.h"
#include "features/link/link_page_controller.h"
#include "features/news/compass_controller.h"
#include "features/news/news_list_controller.h"
#include "features/news/news_list_page_controller.h"
#include "features/window/web_tabs_controller.h"
#include "waits.h"

#include <QCoroSignal>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSignalSpy>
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
        // Its kind's size, inside the screen with room for a title bar.
        const QRect area = window->screen()->availableGeometry();
        QCOMPARE(window->size(),
            QSize(1000, 720).boundedTo(
                area.size() - QSize(0, host::ChildWindowHandler::kTitleBarRoom)));
        QCOMPARE(window->title(), QStringLiteral("www.vantorell.com"));
        QCOMPARE(h.tabsOf(0)->tabs().size(), 1);

        h.open(QStringLiteral("About"), kOfficial2);
        QCOMPARE(h.live().size(), 1);
        WebTabsController* tabs = h.tabsOf(0);
        QTRY_COMPARE(tabs->tabs().size(), 2);
        QCOMPARE(tabs->activeId(), 2);
        QCOMPARE(tabs->active()->url, kOfficial2);
        QCOMPARE(tabs->active()->title, QStringLiteral("About"));

        // Its answer to "ping" names its kind and the shown tab.
        const QVariant pong
            = vt::test::await(h.app.get<MultiWindow>().invokeMethod(h.live().constFirst(),
                DesktopWindowService::channelOf(DesktopWindowKind::web), u"ping"_qs));
        QCOMPARE(pong,
            QVariant(QVariantMap { { u"kind"_qs, u"web"_qs }, { u"title"_qs, u"About"_qs } }));

        // The same address again shows its tab and makes no new one.
        h.open(QString(), kOfficial);
        QTRY_COMPARE(tabs->activeId(), 1);
        QCOMPARE(tabs->tabs().size(), 2);
        QCOMPARE(h.live().size(), 1);
        QCOMPARE(h.children.size(), 1);
    }

    // Two links in quick succession: the second finds the window still starting and waits
    // for it (within the 800 ms) rather than making a second one.
    void quickLinksShareTheStartingWindow()
    {
        Hosted h(*m_demo);
        DesktopWindowService& windows = h.app.get<DesktopWindowService>();
        auto first = windows.openWeb(QString(), kOfficial);
        auto second = windows.openWeb(QString(), kOfficial2);
        // Time for the retries on the main engine's clock, well inside the limit.
        advanceUntil(
            *h.app.clock, [&h] { return h.tabsOf(0) != nullptr; }, 50, 15);
        advanceUntil(
            *h.app.clock, [&h] { return h.tabsOf(0) && h.tabsOf(0)->tabs().size() >= 2; }, 50, 10);
        vt::test::await(std::move(first));
        vt::test::await(std::move(second));
        QCOMPARE(h.live().size(), 1);
        QTRY_VERIFY(h.tabsOf(0));
        QTRY_COMPARE(h.tabsOf(0)->tabs().size(), 2);
        QCOMPARE(h.tabsOf(0)->active()->url, kOfficial2);
    }

    // A window of the kind that does not answer "ping" within 800 ms is skipped and a new
    // one is made; the time runs on the main engine's clock.
    void frozenWindowIsReplaced()
    {
        Hosted h(*m_demo);
        h.open(QString(), kOfficial);
        QTRY_VERIFY(h.tabsOf(0));
        // Its engine stops answering the window channel.
        auto asked = std::make_shared<int>(0);
        h.children.at(0)->container().get<MessengerEnd>().setHandler(
            DesktopWindowService::channelOf(DesktopWindowKind::web), [asked](QByteArray in) {
                ++*asked;
                return never(std::move(in));
            });

        LogCapture log;
        auto opening = h.app.get<DesktopWindowService>().openWeb(QString(), kOfficial2);
        // Nothing is made before the limit: the ping arrives and stays unanswered.
        QTRY_VERIFY(*asked > 0);
        h.app.clock->advance(799);
        negativeCheckPause(20); // proves no window is made before the limit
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

    // News and article windows: reused, told which article to show (replacing the article
    // page), their default title, and links inside them going to the web window.
    // An article window shares the main window's database file: a share made there leaves the
    // main window's send in progress as it is (it marks only what an earlier run left).
    void articleWindowLeavesTheMainWindowsSends()
    {
        Hosted h(*m_demo);
        // Both engines open the one file, as both do in the documents folder outside tests.
        const QString folder = QFileInfo(h.app.get<AppDatabase>().filePath()).absolutePath();
        h.startChild = [&h, folder](QQuickWindow* window, const QStringList& args, Messenger* m) {
            auto* engine = new Engine(window, args, m);
            engine->container().provide<CredentialStore>(h.app.store.get());
            engine->container().override<AppDatabase>(std::make_unique<AppDatabase>(folder));
            h.children << engine;
            engine->start();
        };
        MessageDao mainMessages(h.app.get<AppDatabase>());
        Message going = Message::fromServerJson(
            QJsonObject { { u"id"_qs, u"c-going"_qs }, { u"type"_qs, u"text"_qs },
                { u"content"_qs, u"on its way"_qs }, { u"status"_qs, u"going"_qs } },
            u"10002"_qs);
        const qint64 localId = vt::test::await(mainMessages.insertOptimistic(going));
        vt::test::await(mainMessages.setStatus(localId, u"going"_qs));

        DesktopWindowService& windows = h.app.get<DesktopWindowService>();
        vt::test::await(windows.openArticle(u"a1"_qs, u"First"_qs, std::nullopt));
        QTRY_COMPARE(h.children.size(), 1);
        ServiceContainer& article = h.children.at(0)->container();
        QCOMPARE(article.get<AppDatabase>().filePath(), h.app.get<AppDatabase>().filePath());
        // The sender a share makes, then a read on the same worker, which runs after anything
        // the sender queued there.
        (void)article.get<MessageSender>();
        MessageDao articleMessages(article.get<AppDatabase>());
        const auto seen = vt::test::await(
            articleMessages.findMessage(u"10002"_qs, std::nullopt, std::nullopt, u"c-going"_qs));
        QVERIFY(seen);
        QCOMPARE(seen->status(), u"going"_qs);
    }

    void newsAndArticleWindows()
    {
        Hosted h(*m_demo);
        DesktopWindowService& windows = h.app.get<DesktopWindowService>();
        vt::test::await(windows.openNews(QString()));
        QTRY_COMPARE(h.children.size(), 1);
        Engine* news = h.children.at(0);
        QQuickWindow* newsWindow = h.host->multiWindow().window(h.live().at(0));
        QTRY_VERIFY(newsWindow->isVisible());
        QCOMPARE(newsWindow->size(), QSize(560, 760));
        QCOMPARE(newsWindow->title(), news->container().get<AppI18n>().t(u"tunora.title"_qs));
        AppRouter& newsRouter = news->container().get<AppRouter>();
        QCOMPARE(newsRouter.path(), u"/news/index"_qs);
        vt::test::await(windows.openNews(u"again"_qs));
        QCOMPARE(h.children.size(), 1);
        QCOMPARE(newsRouter.depth(), 1);

        NewsCard card { u"a1"_qs, u"Card title"_qs, u"feed"_qs, u"summary"_qs, {}, kOther, {} };
        LogCapture log;
        vt::test::await(windows.openArticle(u"a1"_qs, u"First"_qs, card));
        // The news window is of another kind: never asked, never counted as dead.
        QCOMPARE(log.count(u"窗口叫不出来了"_qs), 0);
        QTRY_COMPARE(h.children.size(), 2);
        Engine* article = h.children.at(1);
        AppRouter& articleRouter = article->container().get<AppRouter>();
        QTRY_COMPARE(articleRouter.path(), u"/news/detail"_qs);
        QCOMPARE(articleRouter.depth(), 2);
        QCOMPARE(articleRouter.current().args.value(u"articleId"_qs).toString(), u"a1"_qs);
        QCOMPARE(articleRouter.current().args.value(u"card"_qs).value<NewsCard>(), card);
        QQuickWindow* articleWindow = h.host->multiWindow().window(h.live().at(1));
        QTRY_COMPARE(articleWindow->title(), u"First"_qs);

        vt::test::await(windows.openArticle(u"a2"_qs, u"Second"_qs, std::nullopt));
        QCOMPARE(h.children.size(), 2);
        QTRY_COMPARE(articleRouter.current().args.value(u"articleId"_qs).toString(), u"a2"_qs);
        QCOMPARE(articleRouter.depth(), 2); // replaced, not stacked
        QCOMPARE(articleWindow->title(), u"Second"_qs);

        // Calls a window has nothing to do with are answered and change nothing.
        MultiWindow& host = h.app.get<MultiWindow>();
        const QVariant ok = QVariantMap { { u"ok"_qs, true } };
        const QString newsChannel = DesktopWindowService::channelOf(DesktopWindowKind::news);
        QCOMPARE(vt::test::await(host.invokeMethod(h.live().at(0), newsChannel, u"open_url"_qs,
                     QVariantMap { { u"url"_qs, kOfficial } })),
            ok);
        const QString articleChannel = DesktopWindowService::channelOf(DesktopWindowKind::article);
        QCOMPARE(vt::test::await(host.invokeMethod(h.live().at(1), articleChannel,
                     u"open_article"_qs, QVariantMap { { u"id"_qs, QString() } })),
            ok);
        QCOMPARE(articleRouter.current().args.value(u"articleId"_qs).toString(), u"a2"_qs);
        QCOMPARE(newsRouter.depth(), 1);

        // Links inside a child: another site asks there first; an official one goes to the
        // web window.
        LinkOpener& links = article->container().get<LinkOpener>();
        links.openChatLink(kOther);
        QCOMPARE(articleRouter.path(), u"/mine/linkConfirm"_qs);
        links.openChatLink(kOfficial);
        QTRY_COMPARE(h.children.size(), 3);
        QTRY_VERIFY(h.tabsOf(2));
        QCOMPARE(h.tabsOf(2)->active()->url, kOfficial);
        QCOMPARE(articleRouter.path(), u"/mine/linkConfirm"_qs);
    }

    // The discover tab's news entry and the list's article taps on the wide layout: one news
    // window and one article window, each shown again (told the new article) on the next tap.
    void discoverAndArticleTapsReuseTheirWindows()
    {
        Hosted h(*m_demo);
        DesktopWindowService& windows = h.app.get<DesktopWindowService>();
        QSignalSpy finished(&windows, &DesktopWindowService::openFinished);
        const HomePages::Entry* compass = h.app.get<HomePages>().find(u"compass"_qs);
        QVERIFY(compass && compass->controller);
        std::unique_ptr<QObject> hubOwner(compass->controller({}));
        auto* hub = qobject_cast<CompassController*>(hubOwner.get());
        QVERIFY(hub);
        hub->openNews(true);
        QTRY_COMPARE(finished.size(), 1);
        QTRY_COMPARE(h.children.size(), 1);
        QQuickWindow* newsWindow = h.host->multiWindow().window(h.live().at(0));
        QTRY_COMPARE(newsWindow->title(), h.app.get<AppI18n>().t(u"news.title"_qs));
        hub->openNews(true);
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(h.children.size(), 1);
        QCOMPARE(h.live().size(), 1);

        // The list page's controller over the main engine's services (this engine is not
        // signed in, so its router would not show the page).
        AppRouter& router = h.app.get<AppRouter>();
        const QString before = router.path();
        NewsListPageController page({ h.app.get<NewsListController>(),
            h.app.get<NewsCoversService>(), h.app.get<NewsRepository>(), h.app.get<AppI18n>(),
            router, h.app.get<Clock>(), windows });
        NewsListPageController* list = &page;
        list->open(u"a1"_qs, true);
        QTRY_COMPARE(finished.size(), 3);
        QTRY_COMPARE(h.children.size(), 2);
        AppRouter& articleRouter = h.children.at(1)->container().get<AppRouter>();
        QTRY_COMPARE(articleRouter.current().args.value(u"articleId"_qs).toString(), u"a1"_qs);
        list->open(u"a2"_qs, true);
        QTRY_COMPARE(finished.size(), 4);
        QCOMPARE(h.children.size(), 2);
        QTRY_COMPARE(articleRouter.current().args.value(u"articleId"_qs).toString(), u"a2"_qs);
        // The main window stays where it was: the article is not pushed there.
        QCOMPARE(router.path(), before);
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
        negativeCheckPause(50); // nothing is on its way
        QCOMPARE(router.depth(), 1);
        QCOMPARE(h.live().size(), 0);

        // A tap in a chat goes the same way. Blocked: the blocked page with the link.
        std::unique_ptr<ChatController> chat(
            makeChatController(h.app.container(), u"10003"_qs, false, nullptr));
        chat->window()->openLink(kBlocked);
        QCOMPARE(router.path(), u"/mine/linkBlocked"_qs);
        QCOMPARE(router.current().args.value(u"url"_qs).toString(), kBlocked);
        router.pop();

        // Another site: the confirmation page; continuing goes to the web window.
        chat->window()->openLink(kOther);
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

VT_TEST_WIDGETS_MAIN(TestAppWindows)
#include "test_app_windows.moc"
