// The news list page on the real main window: alice's composed engine with the feeds on the
// demo backend; cards come in, "more" unfolds a source, an opened article greys on return
// and the search finds a source by its translated name.
#include "news_feeds.h"
#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/ui/desktop_flags.h"
#include "features/news/news_list_controller.h"
#include "features/news/news_list_page_controller.h"

#include "demo_news.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

void type(ScreenWindow& w, const char* text)
{
    for (const char* c = text; *c; ++c) {
        QTest::keyClick(&w.window, *c);
    }
}

} // namespace

class TestNewsListPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listMoreReadAndSearch_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 420;
    }
    void listMoreReadAndSearch()
    {
        QFETCH(int, width);
        QTest::failOnWarning(QRegularExpression(u"Vantorell/News/"_qs));
        ComposedFixture f(feedsOnDemo);
        const bool wide = width > 900;
        f.container->get<DesktopFlags>().setFeatures(wide);
        f.container->get<DesktopFlags>().setShell(wide);
        f.start();
        ScreenWindow w(*f.container);
        QVERIFY(w.showApp(width));
        const QString suffix = u"-"_qs + QString::number(width);

        f.router().push(u"/news/index"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(w.findOnPage(u"newsCard_ithome"_qs), 15000);
        auto* page = w.controllerOf<NewsListPageController>(w.findOnPage(u"newsFeed"_qs));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->updating(), 15000);
        QCOMPARE(page->body(), u"feed"_qs);
        w.screenshot(u"news-list"_qs + suffix);

        // Eight items a feed: three shown and "5 more", which unfolds them all.
        const auto ithome = [&] {
            for (const QVariant& card : page->cards()) {
                if (card.toMap().value(u"key"_qs) == u"ithome"_qs) {
                    return card.toMap();
                }
            }
            return QVariantMap();
        };
        QCOMPARE(ithome().value(u"articles"_qs).toList().size(), 3);
        QCOMPARE(ithome().value(u"hidden"_qs).toInt(), DemoNews::kItemsPerFeed - 3);
        // The card can still move while covers come in and decode: tap it where it rests, again
        // until it has unfolded.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const auto more = [&] { return w.findOnPage(u"newsMore_ithome"_qs); };
                if (const auto at = more() ? settledCentre(more, 1000) : std::nullopt) {
                    QTest::mouseClick(&w.window, Qt::LeftButton, {}, at->toPoint());
                }
                return ithome().value(u"articles"_qs).toList().size() == DemoNews::kItemsPerFeed;
            }(),
            15000);
        QTRY_VERIFY(!w.findOnPage(u"newsMore_ithome"_qs));

        // An opened article is read when the list shows again: its dot is gone.
        const QString id
            = ithome().value(u"articles"_qs).toList().at(1).toMap().value(u"id"_qs).toString();
        QVERIFY(w.findOnPage(u"newsUnread_"_qs + id));
        // The card and the row are the same items after what they show has changed (the
        // article read, covers, the route): a press is never lost to a card built anew.
        const QPointer<QQuickItem> card = w.findOnPage(u"newsCard_ithome"_qs);
        const QPointer<QQuickItem> row = w.findOnPage(u"newsRow_"_qs + id);
        QVERIFY(card && row);
        click(w, u"newsRow_"_qs + id);
        if (wide) {
            // The wide layout opens the article window (no host here): this window stays.
            QTRY_VERIFY(!w.findOnPage(u"newsUnread_"_qs + id));
            QCOMPARE(f.router().path(), u"/news/index"_qs);
        } else {
            QTRY_VERIFY(f.top().startsWith(u"/news/detail?id="_qs));
            f.router().pop();
        }
        QTRY_VERIFY(w.settled() && w.findOnPage(u"newsRow_"_qs + id));
        QTRY_VERIFY(!w.findOnPage(u"newsUnread_"_qs + id));
        QCOMPARE(w.findOnPage(u"newsCard_ithome"_qs), card.data());
        QCOMPARE(w.findOnPage(u"newsRow_"_qs + id), row.data());

        // The search: the source's name in other letter case with blanks around it finds all
        // its articles; blanks alone show the list.
        click(w, u"newsSearchToggle"_qs);
        QTRY_VERIFY(page->searching());
        type(w, "  ");
        QCOMPARE(page->body(), u"feed"_qs);
        type(w, "ithOME ");
        QTRY_COMPARE(page->body(), u"search"_qs);
        QTRY_VERIFY(page->results().size() >= DemoNews::kItemsPerFeed);
        w.screenshot(u"news-search"_qs + suffix);
        click(w, u"newsSearchToggle"_qs);
        QTRY_VERIFY(!page->searching());
        QCOMPARE(page->searchText(), QString());
        QCOMPARE(page->body(), u"feed"_qs);
    }

    // Every article a card shows without a picture gets its cover looked up, four at a time:
    // the page asks again after each change it draws, so each finished look-up lets the
    // next one start. Nothing here asks the covers service itself.
    void coversFollowOneAnotherOnThePage()
    {
        QTest::failOnWarning(QRegularExpression(u"Vantorell/News/"_qs));
        ComposedFixture f(feedsOnDemo);
        f.start();
        ScreenWindow w(*f.container);
        QVERIFY(w.showApp(420));
        f.router().push(u"/news/index"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(w.findOnPage(u"newsCard_ithome"_qs), 15000);
        auto& list = f.container->get<NewsListController>();
        auto& covers = f.container->get<NewsCoversService>();
        QTRY_VERIFY_WITH_TIMEOUT(list.data() && !list.updating(), 15000);
        QList<NewsArticle> wanting;
        for (const NewsFeedGroup& group : list.data()->groups()) {
            for (const NewsArticle& a : group.articles.mid(0, list.data()->visibleOf(group.key))) {
                if (a.image.isEmpty()) {
                    wanting << a;
                }
            }
        }
        QVERIFY2(wanting.size() > 2 * NewsCoversService::kMaxInFlight,
            qPrintable(QString::number(wanting.size())));
        int most = 0;
        const auto done = [&] {
            most = std::max(most, covers.inFlight());
            return std::all_of(wanting.begin(), wanting.end(),
                [&](const NewsArticle& a) { return covers.covers().contains(a.id); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(done(), 30000);
        QVERIFY(most <= NewsCoversService::kMaxInFlight);
        // Found covers show on the cards.
        int shownCovers = 0;
        for (const QVariant& card :
            w.controllerOf<NewsListPageController>(w.findOnPage(u"newsFeed"_qs))->cards()) {
            for (const QVariant& v : card.toMap().value(u"articles"_qs).toList()) {
                const QVariantMap a = v.toMap();
                const QString id = a.value(u"id"_qs).toString();
                const bool looked = std::any_of(wanting.begin(), wanting.end(),
                    [&id](const NewsArticle& w) { return w.id == id; });
                shownCovers += looked && a.value(u"image"_qs).toString().startsWith(u"https://");
            }
        }
        QVERIFY(shownCovers > NewsCoversService::kMaxInFlight);
    }

    // The list opened on a narrow window moves into the discover pane when the window grows,
    // and stays in it (beside the discover panel, never over it) across further resizes.
    void listStaysInItsPaneAcrossResizes()
    {
        QTest::failOnWarning(QRegularExpression(u"Vantorell/News/"_qs));
        ComposedFixture f(feedsOnDemo);
        f.container->get<DesktopFlags>().setFeatures(true);
        f.container->get<DesktopFlags>().setShell(true);
        f.start();
        ScreenWindow w(*f.container);
        QVERIFY(w.showApp(420));
        f.router().push(u"/news/index"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(w.findOnPage(u"newsCard_ithome"_qs), 15000);
        auto* list = w.controllerOf<NewsListPageController>(w.findOnPage(u"newsFeed"_qs));
        QVERIFY(list && !list->cards().isEmpty());

        const auto sceneRect = [](QQuickItem* item) {
            return item ? item->mapRectToScene(item->boundingRect()) : QRectF();
        };
        for (const int width : { 1280, 420, 1280, 1000, 1280 }) {
            w.resize(width);
            if (width < 900) {
                QTRY_VERIFY(!w.findOnPage(u"desktopPane"_qs));
                QTRY_COMPARE(sceneRect(w.findOnPage(u"newsFeed"_qs)).width(), qreal(width));
                continue;
            }
            QTRY_VERIFY(w.findOnPage(u"desktopPane"_qs) && w.findOnPage(u"desktopPanel"_qs));
            QQuickItem* pane = w.findOnPage(u"desktopPane"_qs);
            QQuickItem* panel = w.findOnPage(u"desktopPanel"_qs);
            QTRY_VERIFY(
                w.findOnPage(u"newsFeed"_qs) && pane->isAncestorOf(w.findOnPage(u"newsFeed"_qs)));
            // Laid out in the pane once the window has settled at its new width.
            QTRY_VERIFY2(sceneRect(pane).contains(sceneRect(w.findOnPage(u"newsFeed"_qs))),
                qPrintable(QStringLiteral("width %1").arg(width)));
            QVERIFY(!sceneRect(panel).intersects(sceneRect(w.findOnPage(u"newsFeed"_qs))));
            QCOMPARE(sceneRect(w.findOnPage(u"newsFeed"_qs)).width(), pane->width() - 0.5);
        }
        w.screenshot(u"news-list-pane-after-resize-1280"_qs);

        // The article page too: opened narrow, then the window grows.
        w.resize(420);
        QTRY_VERIFY(!w.findOnPage(u"desktopPane"_qs));
        const QString id = list->cards()
                               .constFirst()
                               .toMap()
                               .value(u"articles"_qs)
                               .toList()
                               .constFirst()
                               .toMap()
                               .value(u"id"_qs)
                               .toString();
        f.router().push(u"/news/detail?id="_qs + QString::fromLatin1(QUrl::toPercentEncoding(id)));
        QTRY_VERIFY(w.settled() && w.findOnPage(u"newsDetailBody"_qs));
        for (const int width : { 1280, 420, 1280 }) {
            w.resize(width);
            if (width < 900) {
                QTRY_VERIFY(!w.findOnPage(u"desktopPane"_qs));
                continue;
            }
            QTRY_VERIFY(w.findOnPage(u"desktopPane"_qs) && w.findOnPage(u"newsDetailBody"_qs));
            QQuickItem* pane = w.findOnPage(u"desktopPane"_qs);
            QTRY_VERIFY(sceneRect(pane).contains(sceneRect(w.findOnPage(u"newsDetailBody"_qs))));
            QVERIFY(!sceneRect(w.findOnPage(u"desktopPanel"_qs))
                         .intersects(sceneRect(w.findOnPage(u"newsDetailBody"_qs))));
        }
        w.screenshot(u"news-article-pane-after-resize-1280"_qs);
    }
};

VT_TEST_MAIN(TestNewsListPage)
#include "test_news_list_page.moc"
