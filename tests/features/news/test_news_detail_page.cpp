// The discover tab, the article page and a chat's news card on the real main window: alice's
// composed engine with the feeds on the demo backend. The hub leads to the list, an article
// opens, is read, leads to its web page through the link check and is shared to chats; a card
// from a chat shows its article without looking anything up; the first visit shows the cache
// or the skeleton and the retry view.
#include "await.h"
#include "news_feeds.h"
#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "data/news/feed_parser.h"
#include "data/news/news_feed.h"
#include "data/news/news_store.h"
#include "data/repo/news_repository.h"
#include "features/chat/forward_picker.h"
#include "features/chat/forward_picker_model.h"
#include "features/home/home_controller.h"
#include "features/news/news_card_opener.h"
#include "features/news/news_detail_page_controller.h"
#include "features/news/news_list_controller.h"
#include "features/news/news_list_page_controller.h"

#include "demo_news.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const QString kSend = QStringLiteral("/enterprise/im/sendMessage");

QVariantMap cardOf(NewsListPageController& page, const QString& key)
{
    for (const QVariant& card : page.cards()) {
        if (card.toMap().value(u"key"_qs) == key) {
            return card.toMap();
        }
    }
    return {};
}

int rowOf(ForwardPickerModel& model, const QString& id)
{
    for (int i = 0; i < model.rowCount(); ++i) {
        if (model.data(model.index(i), ForwardPickerModel::IdRole) == id) {
            return i;
        }
    }
    return -1;
}

// The phone layout at 420 wide, signed in, on the home shell.
struct NarrowApp {
    ComposedFixture f;
    ScreenWindow w;

    explicit NarrowApp(const ComposedFixture::BeforeCompose& before = feedsOnDemo)
        : f(before)
        , w(*f.container)
    {
        f.container->get<DesktopFlags>().setFeatures(false);
        f.container->get<DesktopFlags>().setShell(false);
    }
    bool show()
    {
        f.start();
        return w.showApp(420);
    }
};

} // namespace

class TestNewsDetailPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<ForwardPickerModel*>(); }

    // Discover → news → an article: its page, "read original" through the link check, the
    // share to three chats of which one fails, and the row read back on the list.
    void hubListArticleAndShare()
    {
        QTest::failOnWarning(QRegularExpression(u"Vantorell/News/"_qs));
        NarrowApp app;
        QVERIFY(app.show());
        ComposedFixture& f = app.f;
        ScreenWindow& w = app.w;

        // The discover tab: music first, news second; news pushes the list on a narrow window.
        QTRY_VERIFY(w.settled() && w.findOnPage(u"tabBar"_qs));
        auto* home = w.controllerOf<HomeController>(w.findOnPage(u"tabBar"_qs));
        QVERIFY(home);
        home->selectTab(2);
        QTRY_VERIFY(w.findOnPage(u"compass_news"_qs));
        QTRY_VERIFY(w.findOnPage(u"compass_music"_qs)->y() < w.findOnPage(u"compass_news"_qs)->y());
        w.screenshot(u"compass-420"_qs);
        click(w, u"compass_news"_qs);
        QTRY_COMPARE(f.router().path(), u"/news/index"_qs);

        QTRY_VERIFY_WITH_TIMEOUT(w.findOnPage(u"newsCard_ithome"_qs), 15000);
        auto* list = w.controllerOf<NewsListPageController>(w.findOnPage(u"newsFeed"_qs));
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(!list->updating(), 15000);
        const QVariantMap article
            = cardOf(*list, u"ithome"_qs).value(u"articles"_qs).toList().at(1).toMap();
        const QString id = article.value(u"id"_qs).toString();
        QVERIFY(w.findOnPage(u"newsUnread_"_qs + id));

        click(w, u"newsRow_"_qs + id);
        QTRY_VERIFY(w.settled() && f.router().path() == u"/news/detail"_qs);
        QTRY_VERIFY(w.findOnPage(u"newsDetailBody"_qs));
        auto* detail = w.controllerOf<NewsDetailPageController>(w.findOnPage(u"newsDetailBody"_qs));
        QVERIFY(detail);
        QCOMPARE(detail->title(), article.value(u"title"_qs).toString());
        QCOMPARE(detail->barTitle(), f.tr("news.source.ithome"));
        QVERIFY(!detail->paragraphs().isEmpty());
        QVERIFY(detail->hasLink());
        QTRY_VERIFY(detail->article()->read);
        w.screenshot(u"news-article-420"_qs);
        // The article window's width on the desktop.
        w.resize(560);
        w.screenshot(u"news-article-560"_qs);
        w.resize(420);

        // The demo site is another site: the confirmation page asks first.
        click(w, u"newsReadOriginal"_qs);
        QTRY_VERIFY(f.router().path() == u"/mine/linkConfirm"_qs);
        QVERIFY(f.launcher->launched.isEmpty());
        f.router().pop();
        QTRY_VERIFY(w.settled() && w.findOnPage(u"newsShare"_qs));

        // Three chats in the picker; the second one's send fails.
        auto* loopback = &f.demo.loopback();
        QObject guard;
        connect(loopback, &LoopbackBackend::requestReceived, &guard,
            [loopback](const RecordedRequest& r) {
                if (r.path == kSend && r.json().value(u"toContactId").toString() == carol) {
                    loopback->queueReply(kSend, ScriptedReply::envelope(500, {}, u"发不出去"_qs));
                }
            });
        const int sendsBefore = f.requests(kSend);
        QSignalSpy opened(&f.container->get<ForwardPicker>(), &ForwardPicker::opened);
        click(w, u"newsShare"_qs);
        QTRY_COMPARE(opened.size(), 1);
        auto* model = opened.at(0).at(0).value<ForwardPickerModel*>();
        QTRY_VERIFY(!model->loading());
        for (const QString& chat : { bob, carol, productGroup }) {
            QVERIFY(rowOf(*model, chat) >= 0);
            model->toggle(rowOf(*model, chat));
        }
        QObject* sheet = nullptr;
        QTRY_VERIFY((sheet = f.container->get<Dialogs>().currentPopup()) != nullptr);
        QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, true));
        QTRY_VERIFY_WITH_TIMEOUT(f.toasts.contains(f.container->get<AppI18n>().t(
                                     u"news.sharedCount"_qs, { { u"count"_qs, 2 } })),
            15000);
        const auto sends = loopback->requestsTo(kSend).mid(sendsBefore);
        QCOMPARE(sends.size(), 3);
        QStringList order;
        for (const RecordedRequest& r : sends) {
            order << r.json().value(u"toContactId").toString();
        }
        QCOMPARE(order, QStringList({ bob, carol, productGroup }));
        const QJsonObject sent = sends.constFirst().json();
        QCOMPARE(sent.value(u"type").toString(), u"news"_qs);
        QCOMPARE(sent.value(u"content").toString(),
            u"["_qs + f.tr("common.news") + u"] "_qs + detail->title().left(60));
        QVERIFY(!sent.value(u"extends").toVariant().isNull());

        // Back on the list the row is read: no dot.
        f.router().pop();
        QTRY_VERIFY(w.settled() && w.findOnPage(u"newsRow_"_qs + id));
        QTRY_VERIFY(!w.findOnPage(u"newsUnread_"_qs + id));
    }

    // A card a peer sent: its article shows from the card (not in the list), nothing is marked
    // read and no article page is fetched for a cover; cancelling the share toasts nothing.
    void chatCardOpensWithoutLookUps()
    {
        NarrowApp app;
        QVERIFY(app.show());
        ComposedFixture& f = app.f;
        ScreenWindow& w = app.w;
        NewsListController& list = f.container->get<NewsListController>();
        QTRY_VERIFY_WITH_TIMEOUT(list.data() && !list.isFetching(), 15000);

        const QString pagePath = DemoNews::articlePath(u"ithome"_qs, 1);
        NewsCard card { u"peer-card-1"_qs, u"From a friend"_qs, u"ithome"_qs,
            u"First line\n\n  second line  \n"_qs, QString(),
            f.demo.news().feedUrl(u"ithome"_qs).replace(DemoNews::feedPath(u"ithome"_qs), pagePath),
            QDateTime::currentDateTime() };
        f.demo.loopback().clearRequests();
        f.container->get<NewsCardOpener>().open(card);
        QTRY_VERIFY(w.settled() && f.router().path() == u"/news/detail"_qs);
        QTRY_VERIFY(w.findOnPage(u"newsDetailBody"_qs));
        auto* detail = w.controllerOf<NewsDetailPageController>(w.findOnPage(u"newsDetailBody"_qs));
        QVERIFY(detail);
        QCOMPARE(detail->title(), card.title);
        QCOMPARE(detail->paragraphs(), QStringList({ u"First line"_qs, u"second line"_qs }));
        QVERIFY(w.findOnPage(u"newsShare"_qs));
        QVERIFY(!f.container->get<NewsStore>().readIds().contains(card.id));
        // Look-ups start when asked for, so none is running or done for the card.
        NewsCoversService& covers = f.container->get<NewsCoversService>();
        QCOMPARE(covers.inFlight(), 0);
        QVERIFY(!covers.covers().contains(card.id));
        QCOMPARE(f.demo.loopback().requestsTo(pagePath).size(), 0);

        QSignalSpy opened(&f.container->get<ForwardPicker>(), &ForwardPicker::opened);
        click(w, u"newsShare"_qs);
        QTRY_COMPARE(opened.size(), 1);
        QObject* sheet = nullptr;
        QTRY_VERIFY((sheet = f.container->get<Dialogs>().currentPopup()) != nullptr);
        QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, false));
        QTRY_VERIFY(!detail->sharing());
        QVERIFY(f.toasts.isEmpty());
    }

    // An article page opened while four look-ups of the list fill the covers service asks
    // again once they end, so its own cover is still looked up.
    void articleCoverWaitsForItsTurn()
    {
        NarrowApp app;
        QVERIFY(app.show());
        ComposedFixture& f = app.f;
        ScreenWindow& w = app.w;
        NewsListController& list = f.container->get<NewsListController>();
        NewsCoversService& covers = f.container->get<NewsCoversService>();
        QTRY_VERIFY_WITH_TIMEOUT(list.data() && !list.isFetching(), 15000);
        QList<NewsArticle> bare;
        for (const NewsArticle& a : list.data()->result.articles) {
            if (a.image.isEmpty() && a.source != u"corvane" && !covers.covers().contains(a.id)) {
                bare << a;
            }
        }
        QVERIFY(bare.size() > NewsCoversService::kMaxInFlight);
        // Four slow pages fill the service.
        for (int i = 0; i < NewsCoversService::kMaxInFlight; ++i) {
            const QStringList parts = QUrl(bare[i].link).path().split(u'/'); // /news/a/key/n.html
            QCOMPARE(parts.size(), 5);
            ScriptedReply slow = ScriptedReply::json({}, 200);
            slow.contentType = "text/html";
            slow.body = f.demo.news().articlePage(parts[3], parts[4].section(u'.', 0, 0).toInt());
            slow.delayMs = 4000;
            f.demo.loopback().setReply(QUrl(bare[i].link).path(), slow);
        }
        covers.ensure(bare.mid(0, NewsCoversService::kMaxInFlight));
        QCOMPARE(covers.inFlight(), NewsCoversService::kMaxInFlight);

        const NewsArticle& mine = bare[NewsCoversService::kMaxInFlight];
        f.router().push(
            u"/news/detail?id="_qs + QString::fromLatin1(QUrl::toPercentEncoding(mine.id)));
        QTRY_VERIFY(w.settled() && w.findOnPage(u"newsDetailBody"_qs));
        if (covers.inFlight() == NewsCoversService::kMaxInFlight) {
            QVERIFY(!covers.covers().contains(mine.id));
        }
        QTRY_VERIFY_WITH_TIMEOUT(covers.covers().contains(mine.id), 30000);
        QCOMPARE(f.demo.loopback().requestsTo(QUrl(mine.link).path()).size(), 1);
    }

    // The first visit: a cache shows at once with the updating line and no retry view; without
    // one the skeleton, then the retry view with the fetch's message, and retry starts over.
    void firstVisit_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("cache, no network") << true;
        QTest::newRow("no cache, no network") << false;
    }
    void firstVisit()
    {
        QFETCH(bool, cached);
        NarrowApp app([cached](ComposedFixture& f) {
            feedsOnDemo(f);
            // Every feed fails, a little late so the first state can be seen.
            for (const QString& key : DemoNews::keys()) {
                ScriptedReply down = ScriptedReply::json({}, 503);
                down.delayMs = 1500;
                f.demo.loopback().setReply(DemoNews::feedPath(key), down);
            }
        });
        if (cached) {
            NewsArticle a;
            a.id = u"cached-1"_qs;
            a.title = u"A cached headline"_qs;
            a.source = u"sspai"_qs;
            a.link = u"https://example.org/a"_qs;
            const qint64 hourAgo = app.f.container->get<Clock>().nowMs() - 3600 * 1000;
            vt::test::await(app.f.container->get<NewsStore>().saveCache(hourAgo, { a }));
        }
        QVERIFY(app.show());
        ComposedFixture& f = app.f;
        ScreenWindow& w = app.w;
        f.router().push(u"/news/index"_qs);
        QTRY_VERIFY(w.settled() && w.findOnPage(u"newsSearchToggle"_qs));
        auto* page = w.controllerOf<NewsListPageController>(w.findOnPage(u"newsSearchToggle"_qs));
        QVERIFY(page);
        if (cached) {
            QCOMPARE(page->body(), u"feed"_qs);
            QVERIFY(page->updating());
            QVERIFY(w.findOnPage(u"newsUpdating"_qs));
            QVERIFY(w.findOnPage(u"newsCard_sspai"_qs));
            w.screenshot(u"news-cached-420"_qs);
            w.resize(560);
            w.screenshot(u"news-cached-560"_qs);
            QTRY_VERIFY_WITH_TIMEOUT(!page->updating(), 15000);
            QCOMPARE(page->body(), u"feed"_qs);
            QVERIFY(!w.findOnPage(u"newsRetry"_qs));
            return;
        }
        QCOMPARE(page->body(), u"skeleton"_qs);
        QTRY_VERIFY(w.findOnPage(u"newsSkeleton"_qs));
        w.screenshot(u"news-skeleton-420"_qs, 0);
        w.resize(560);
        w.screenshot(u"news-skeleton-560"_qs, 0);
        QTRY_COMPARE_WITH_TIMEOUT(page->body(), u"retry"_qs, 15000);
        QCOMPARE(page->errorMessage(), u"资讯加载失败，请检查网络后重试"_qs);
        QTRY_VERIFY(w.findOnPage(u"newsRetry"_qs));
        w.screenshot(u"news-retry-560"_qs);
        page->retry();
        QCOMPARE(page->body(), u"skeleton"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(page->body(), u"retry"_qs, 15000);
    }

    // An article page opened before its window has a list (a fresh article window): the
    // missing view, the read mark kept in the store, and the list, once it arrives, showing
    // the article read.
    void readBeforeTheListArrives()
    {
        NarrowApp app([](ComposedFixture& f) {
            feedsOnDemo(f);
            // The first answers come late, so the page opens before any frame.
            for (const QString& key : DemoNews::keys()) {
                ScriptedReply late = ScriptedReply::json({}, 200);
                late.body = f.demo.news().feed(key);
                late.contentType = "application/xml";
                late.delayMs = 600;
                f.demo.loopback().queueReply(DemoNews::feedPath(key), late);
            }
        });
        QVERIFY(app.show());
        ComposedFixture& f = app.f;
        ScreenWindow& w = app.w;
        // The id the demo's first ithome item gets: known from a parse of its own feed.
        const QList<NewsArticle> parsed = news::parseFeedXml(
            QString::fromUtf8(f.demo.news().feed(u"ithome"_qs)), *newsFeedByKey(u"ithome"_qs));
        QVERIFY(!parsed.isEmpty());
        const QString id = parsed.constFirst().id;
        f.router().push(u"/news/detail?id="_qs + QString::fromLatin1(QUrl::toPercentEncoding(id)));
        QTRY_VERIFY(w.settled() && w.findOnPage(u"newsGone"_qs));
        QTRY_VERIFY(f.container->get<NewsStore>().readIds().contains(id));
        NewsListController& list = f.container->get<NewsListController>();
        QTRY_VERIFY_WITH_TIMEOUT(newsArticleById(list.data(), id).has_value(), 15000);
        QVERIFY(newsArticleById(list.data(), id)->read);
        QTRY_VERIFY(w.findOnPage(u"newsDetailBody"_qs));
        QVERIFY(!w.findOnPage(u"newsGone"_qs));
    }
};

VT_TEST_MAIN(TestNewsDetailPage)
#include "test_news_detail_page.moc"
