/*
 * Exercises fetching, merging, caching, read marks, cover look-ups and list-page state for news
 * feeds, end to end. Data runs from scripted replies of a local demo backend through NewsHttp into
 * NewsRepository, which emits merged frames and writes the cache through NewsStore;
 * NewsListController and the list-page helpers then read the repository. The backend is shared by
 * the whole run, while the preference file, clock and objects under test are rebuilt for each test
 * by init and dropped by cleanup. Timeouts and staleness follow a manual clock that tests advance
 * by hand, whereas the QTRY waits run on real time. Gates, delays and trickled bodies hold a
 * chosen feed open while the others finish.
 */
#include "await.h"
#include "core/net/network_access.h"
#include "data/news/news_feed.h"
#include "data/news/news_http.h"
#include "data/news/news_store.h"
#include "data/repo/news_repository.h"
#include "demo_backend.h"
#include "features/news/news_list_controller.h"
#include "features/news/news_list_view.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "prefs.h"
#include "test_main.h"
#include "waits.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace vt;
using vt::test::DemoBackend;
using vt::test::DemoNews;
using vt::test::RecordedRequest;
using vt::test::ReplyGate;
using vt::test::ScriptedReply;

namespace {

// Leaves gate, drop and trickleMs at their defaults; a test that needs one of them sets it on the
// returned reply before handing it to the backend.
ScriptedReply raw(int status, const QByteArray& body, const QByteArray& type, qint64 delay = 0)
{
    ScriptedReply r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    r.delayMs = delay;
    return r;
}

// Everything one fetch's stream delivered.
struct Events {
    // In order of emission, so the last entry is the final merged result once closed is true.
    QList<NewsFetchResult> frames;
    // Stays empty unless the stream reports failure, so an empty string is read as no error.
    QString error;
    bool closed = false;
};

// The lambdas hold the shared pointer by value, so the record outlives whichever goes first, the
// fetch or the test's own copy. The fetch is also the context object, which drops the connections
// when it is destroyed. Call this straight after fetchStream, before the event loop runs again, or
// early signals are lost.
std::shared_ptr<Events> listen(NewsFetch* fetch)
{
    auto events = std::make_shared<Events>();
    QObject::connect(fetch, &NewsFetch::frame, fetch,
        [events](const NewsFetchResult& r) { events->frames.append(r); });
    QObject::connect(fetch, &NewsFetch::failed, fetch,
        [events](const QString& message) { events->error = message; });
    QObject::connect(fetch, &NewsFetch::closed, fetch, [events] { events->closed = true; });
    return events;
}

// Distinct sources in order of first appearance, so the size counts the sources in a frame.
QStringList sourcesOf(const QList<NewsArticle>& articles)
{
    QStringList out;
    for (const NewsArticle& a : articles) {
        if (!out.contains(a.source)) {
            out << a.source;
        }
    }
    return out;
}

// The id is the source and the number, such as sspai-2. The title pads the number to three digits,
// T002, so that titles compare as text in the same order as their numbers. Without a date the
// article counts as undated.
NewsArticle article(const QString& source, int n, std::optional<QDateTime> at = {})
{
    NewsArticle a;
    a.id = source + u'-' + QString::number(n);
    a.title = u"T"_qs + QString::number(n).rightJustified(3, u'0');
    a.link = u"https://cached.example/"_qs + a.id;
    a.source = source;
    a.published = at;
    return a;
}

} // namespace

// The repository, the list controller and the covers against the demo backend's twelve feeds
// over real HTTPS, on a real preference file.
class TestNewsRepository : public QObject {
    Q_OBJECT
private:
    DemoBackend m_demo;
    QTemporaryDir m_dir;
    // Declared in the order init builds them: later members are constructed from earlier ones, and
    // cleanup resets them in reverse.
    std::unique_ptr<CredentialStore> m_prefs;
    std::unique_ptr<vt::test::ManualClock> m_clock;
    std::unique_ptr<NetworkAccess> m_net;
    std::unique_ptr<NewsHttp> m_http;
    std::unique_ptr<NewsStore> m_store;
    std::unique_ptr<NewsRepository> m_repo;

    vt::test::LoopbackBackend& backend() { return m_demo.loopback(); }
    QString feedPath(const QString& key) { return DemoNews::feedPath(key); }
    // Counts since the last clearRequests, which init calls before each test.
    int requests(const QString& path) { return int(backend().requestsTo(path).size()); }
    // Sums over the twelve feed paths only, so requests for article pages do not disturb the
    // count: one full fetch adds 12.
    int feedRequests()
    {
        int n = 0;
        for (const QString& key : DemoNews::keys()) {
            n += requests(feedPath(key));
        }
        return n;
    }
    // Runs one fetch to its end. The QTRY macro leaves its function with a bare return on failure,
    // which a function returning a value cannot hold, hence the lambda. After a timeout the
    // failure is recorded but the caller still gets the record, with closed false.
    std::shared_ptr<Events> fetch()
    {
        auto events = listen(m_repo->fetchStream());
        [&] { QTRY_VERIFY_WITH_TIMEOUT(events->closed, 20000); }();
        return events;
    }
    // Replaces the replies of all twelve feeds until clearScripts or a later setReply; tests that
    // want one feed to fail differently must override it after this call.
    void failEveryFeed()
    {
        for (const QString& key : DemoNews::keys()) {
            backend().setReply(feedPath(key), raw(503, "<html>busy</html>", "text/html"));
        }
    }
    // The stamp lies one second before the manual clock's present, so seeded data is older than
    // anything a fetch writes afterwards.
    void seedCache(const QList<NewsArticle>& articles)
    {
        vt::test::await(m_store->saveCache(m_clock->nowMs() - 1000, articles));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_demo.start());
        // Must be set after the backend has started, which supplies the file, and before init
        // builds the first NetworkAccess.
        qputenv("VANTORELL_CA_FILE", backend().caFile().toUtf8());
    }

    void init()
    {
        // The backend outlives the single test, so scripts and request counts left by the previous
        // one are dropped here.
        backend().clearScripts();
        backend().clearRequests();
        // The file has to go before it is opened, otherwise the cache, read marks and covers of
        // the previous test would be loaded.
        QFile::remove(m_dir.filePath(u"prefs.ini"_qs));
        m_prefs = vt::test::openPrefs(m_dir.filePath(u"prefs.ini"_qs));
        m_clock = std::make_unique<vt::test::ManualClock>();
        m_net = std::make_unique<NetworkAccess>();
        m_http = std::make_unique<NewsHttp>(m_net->manager(), *m_clock);
        m_store = std::make_unique<NewsStore>(*m_prefs);
        QHash<QString, QString> urls;
        // Points each feed key at the demo backend, so the repository under test asks no public
        // site.
        for (const QString& key : DemoNews::keys()) {
            urls.insert(key, m_demo.news().feedUrl(key));
        }
        m_repo = std::make_unique<NewsRepository>(*m_http, *m_store, *m_clock, urls);
    }

    void cleanup()
    {
        // Users go before what they use: the repository was built on the store, the HTTP layer and
        // the clock, and the store on the preferences.
        m_repo.reset();
        m_store.reset();
        m_http.reset();
        m_net.reset();
        m_clock.reset();
        m_prefs.reset();
    }

    // ---- fetch ----

    // Twelve good feeds, one slow: a frame per feed that answers while others are pending,
    // in the order they answer, then the final merged frame, which is what is cached.
    void framesInCompletionOrder()
    {
        // Opened by the test rather than by a delay, which makes ithome the last to answer
        // whatever the speed of the machine.
        const auto ithome = std::make_shared<ReplyGate>();
        ScriptedReply slow = raw(200, m_demo.news().feed(u"ithome"_qs), "application/rss+xml");
        slow.gate = ithome; // answers once the eleven others have
        backend().setReply(feedPath(u"ithome"_qs), slow);
        const auto events = listen(m_repo->fetchStream());
        // The eleven frames must be in before the gate opens; otherwise ithome could overtake
        // another feed and the checks on order below would not hold.
        QTRY_COMPARE_WITH_TIMEOUT(events->frames.size(), 11, 20000);
        ithome->open();
        QTRY_VERIFY_WITH_TIMEOUT(events->closed, 20000);
        QVERIFY(events->error.isEmpty());
        QCOMPARE(events->frames.size(), 12);
        for (int i = 0; i < 11; ++i) {
            const NewsFetchResult& f = events->frames[i];
            QVERIFY(!f.stale);
            // Frames are cumulative: frame 0 holds one source, frame 10 holds eleven, and ithome
            // appears only in the twelfth.
            QCOMPARE(sourcesOf(f.articles).size(), i + 1);
            QVERIFY(!sourcesOf(f.articles).contains(u"ithome"_qs));
        }
        const NewsFetchResult& last = events->frames.last();
        QVERIFY(!last.stale);
        QVERIFY(last.emptyFeeds.isEmpty());
        QCOMPARE(last.articles.size(), 12 * DemoNews::kItemsPerFeed);
        // The newest of each source first, in the feed order.
        QStringList firstRound;
        // The merge deals in rounds, one article per source and round, so the first twelve entries
        // name the twelve feeds in their fixed order and not in the order of their answers.
        for (int i = 0; i < 12; ++i) {
            firstRound << last.articles[i].source;
        }
        QCOMPARE(firstRound, DemoNews::keys());
        QCOMPARE(m_store->cachedArticles(), last.articles);
        // Exact equality works because nothing advances the manual clock during this test.
        QCOMPARE(m_repo->cachedAt(), m_clock->nowMs());

        // What the demo feeds hold comes out as plain text and web addresses.
        for (const NewsArticle& a : last.articles) {
            QVERIFY2(!a.summary.contains(u'<') && !a.title.contains(u'<'), qPrintable(a.id));
            QVERIFY2(a.link.startsWith(backend().apiBase() + u"/news/a/"_qs), qPrintable(a.link));
            QVERIFY2(!a.link.contains(u"utm_"), qPrintable(a.link));
            QVERIFY2(a.published, qPrintable(a.id));
        }
    }

    // A slow feed, a 403 page, an empty answer and valid feeds, over a cache that holds the
    // refused and empty sources: their cached articles stand in on every frame and stay in
    // the cache this fetch writes.
    void failingFeedsKeepTheirCachedArticles()
    {
        QList<NewsArticle> cached;
        for (int i = 1; i <= 3; ++i) {
            // Six articles, three for each of the two sources that will deliver nothing.
            cached << article(u"sspai"_qs, i) << article(u"ifanr"_qs, i);
        }
        seedCache(cached);
        // The page contains an item tag on purpose: it must still count as zero entries, as the
        // log line expected below says.
        backend().setReply(feedPath(u"sspai"_qs),
            raw(403, "<html><body><h1>403 Forbidden</h1><item>x</item></body></html>",
                "text/html"));
        backend().setReply(feedPath(u"ifanr"_qs), raw(200, "", "application/rss+xml"));
        // Comes 300 ms late, so the other answers have time to produce frames before the last feed
        // is in.
        backend().setReply(feedPath(u"geekpark"_qs),
            raw(200, m_demo.news().feed(u"geekpark"_qs), "application/rss+xml", 300));
        vt::test::LogCapture log;
        const auto events = fetch();
        // A lower bound only; the test does not fix how many frames the failing feeds lead to.
        QVERIFY(events->frames.size() >= 2);
        for (const NewsFetchResult& f : events->frames) {
            int sspai = 0;
            for (const NewsArticle& a : f.articles) {
                // Counts in every frame, not just the last: the list must not lose a source for a
                // moment and then get it back.
                sspai += a.source == u"sspai" ? 1 : 0;
            }
            QCOMPARE(sspai, 3);
        }
        const NewsFetchResult& last = events->frames.last();
        QCOMPARE(last.emptyFeeds.size(), 2);
        QVERIFY(last.emptyFeeds.contains(u"sspai"_qs) && last.emptyFeeds.contains(u"ifanr"_qs));
        QVERIFY(!last.stale);
        QCOMPARE(m_store->cachedArticles(), last.articles);
        // Ten sources from their feeds and two from the cache.
        QCOMPARE(sourcesOf(last.articles).size(), 12);
        QVERIFY(log.has(u"[资讯] sspai 解析出 0 条（多半不是 feed，是拦截页）"_qs));
        QVERIFY(log.has(u"[资讯] ifanr 返回空内容（HTTP 200）"_qs));
    }

    void everyFeedFailsWithACache()
    {
        QList<NewsArticle> cached;
        for (int i = 0; i < 50; ++i) {
            // Spreads 50 articles over the first five feeds, ten each: i = 7 gives the feed at
            // index 2.
            cached << article(DemoNews::keys()[i % 5], i);
        }
        seedCache(cached);
        // Marked after the cache was saved, so the read flag checked below has to be applied when
        // the cached list is read back.
        vt::test::await(m_store->markRead(cached[7].id));
        // The raw stored string is kept, so a rewrite would show even if it changed nothing but
        // the stamp.
        const QString before = m_prefs->getString(NewsStore::kCache).value_or(QString());
        failEveryFeed();
        vt::test::LogCapture log;
        const auto events = fetch();
        // No feed contributes, so there are no partial frames, just the cached list, delivered
        // once and flagged stale.
        QCOMPARE(events->frames.size(), 1);
        QVERIFY(events->error.isEmpty());
        const NewsFetchResult& only = events->frames.first();
        QVERIFY(only.stale);
        QCOMPARE(only.articles.size(), 50);
        QCOMPARE(only.emptyFeeds.size(), 12);
        int read = 0;
        for (const NewsArticle& a : only.articles) {
            read += a.read ? 1 : 0;
            // Compares both ways: the marked article is read and the other 49 are not.
            QCOMPARE(a.read, a.id == cached[7].id);
        }
        QCOMPARE(read, 1);
        QCOMPARE(m_prefs->getString(NewsStore::kCache).value_or(QString()), before);
        QVERIFY(log.has(u"[资讯] 所有源都没拉到，回读本机缓存 50 条"_qs));
    }

    void everyFeedFailsWithoutACache()
    {
        failEveryFeed();
        // One feed cannot even be reached.
        backend().setReply(feedPath(u"infoq"_qs), [] {
            ScriptedReply r;
            r.drop = true;
            return r;
        }());
        vt::test::LogCapture log;
        const auto events = fetch();
        QVERIFY(events->frames.isEmpty());
        QCOMPARE(events->error, u"资讯加载失败，请检查网络后重试"_qs);
        // The key must not exist at all: a failed fetch leaves no empty cache behind that would
        // later pass for data.
        QVERIFY(!m_prefs->getString(NewsStore::kCache));
        QCOMPARE(log.count(u"[资讯] infoq 拉取失败："_qs), 1);
    }

    // A feed that never answers ends after 12 seconds on the clock, as a feed that gave
    // nothing; the others are not held up.
    void silentFeedTimesOut()
    {
        // The 60 seconds are real time and far longer than the test runs, so only the manual clock
        // can end this request.
        backend().setReply(feedPath(u"cnbeta"_qs),
            raw(200, m_demo.news().feed(u"cnbeta"_qs), "application/rss+xml", 60'000));
        vt::test::LogCapture log;
        const auto events = listen(m_repo->fetchStream());
        // The other feeds must be done before the clock moves, or they would time out together
        // with the silent one.
        QTRY_COMPARE_WITH_TIMEOUT(events->frames.size(), 11, 20000);
        // One millisecond short of the limit nothing may happen; the next single millisecond has
        // to end the feed.
        m_clock->advance(NewsHttp::kTimeoutMs - 1);
        vt::test::negativeCheckPause(50); // an early end gets its chance to show
        QVERIFY(!events->closed);
        m_clock->advance(1);
        QTRY_VERIFY(events->closed);
        QCOMPARE(events->frames.size(), 12);
        QCOMPARE(events->frames.last().emptyFeeds, QStringList { u"cnbeta"_qs });
        QVERIFY(log.has(u"[资讯] cnbeta 拉取失败：connectionTimeout"_qs));
    }

    // Bodies are read up to 2 MB: an item beyond that is never seen, those before it are.
    void bodiesAreCapped()
    {
        QByteArray body = "<rss><channel><item><title>near</title><guid>near</guid></item>";
        // The filler alone is as long as the cap, so the second item begins beyond it. The cut
        // falls inside the comment, and the item before it must still come out of the broken-off
        // document.
        body += "<!--" + QByteArray(int(NewsHttp::kMaxBody), 'x') + "-->";
        body += "<item><title>far</title><guid>far</guid></item></channel></rss>";
        backend().setReply(feedPath(u"ithome"_qs), raw(200, body, "application/rss+xml"));
        const auto events = fetch();
        QStringList ids;
        for (const NewsArticle& a : events->frames.last().articles) {
            if (a.source == u"ithome") {
                ids << a.id;
            }
        }
        // The guid becomes the article id, so the ids show which items were seen.
        QCOMPARE(ids, QStringList { u"near"_qs });
    }

    // A fetch that a newer one overtook writes nothing, even when it ends last.
    void supersededFetchWritesNothing()
    {
        // The handlers hold this by reference and read it when a request arrives, so flipping it
        // changes what later requests get without touching the scripts.
        bool old = true;
        const auto slow = std::make_shared<ReplyGate>();
        for (const QString& key : DemoNews::keys()) {
            backend().setHandler(feedPath(key), [&old, key, slow, this](const RecordedRequest&) {
                if (!old) {
                    return raw(200, m_demo.news().feed(key), "application/rss+xml");
                }
                const QString body = u"<rss><channel><item><title>OLD</title><guid>old-"_qs + key
                    + u"</guid></item></channel></rss>"_qs;
                ScriptedReply reply = raw(200, body.toUtf8(), "application/rss+xml");
                // One slow feed keeps the older fetch open until the newer one has ended.
                if (key == u"ithome") {
                    reply.gate = slow;
                }
                return reply;
            });
        }
        const auto first = listen(m_repo->fetchStream());
        QTRY_COMPARE_WITH_TIMEOUT(first->frames.size(), 11, 20000);
        // Flipped only after eleven old answers have become frames, so those belong to the first
        // fetch for certain.
        old = false;
        const auto second = fetch();
        // Proves the overlap: the newer fetch has ended and written its cache while the older one
        // is still waiting for ithome.
        QVERIFY(!first->closed);
        slow->open();
        QTRY_VERIFY_WITH_TIMEOUT(first->closed, 20000);
        // The overtaken fetch still completes its own stream, with one old article for each of the
        // twelve feeds; it is only kept from writing.
        QCOMPARE(first->frames.last().articles.size(), 12);
        const QList<NewsArticle> cache = m_store->cachedArticles();
        QCOMPARE(cache, second->frames.last().articles);
        for (const NewsArticle& a : cache) {
            QVERIFY(a.title != u"OLD");
        }
    }

    // ---- merge ----

    void merge_data()
    {
        QTest::addColumn<QList<int>>("counts"); // per source, in feed order
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("perSource"); // the most any source gets
        // Below the total limit nothing is cut: 30 + 30 + 2 = 62.
        QTest::newRow("30, 30 and 2") << QList<int> { 30, 30, 2 } << 62 << 30;
        // 360 articles come down to 120. As the merge deals one per source and round, the cut
        // falls after ten full rounds and each source keeps ten.
        QTest::newRow("twelve of 30") << QList<int>(12, 30) << 120 << 10;
        QTest::newRow("nothing") << QList<int>() << 0 << 0;
    }
    void merge()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, total);
        QFETCH(int, perSource);
        QList<NewsArticle> in;
        const QDateTime base(QDate(2024, 1, 1), QTime(12, 0));
        // Fed oldest first and in reverse feed order: the merge sorts both.
        for (int s = int(counts.size()) - 1; s >= 0; --s) {
            for (int i = 0; i < counts[s]; ++i) {
                in << article(newsFeeds()[s].key, i, base.addSecs(i * 60));
            }
        }
        // The input is passed twice, so the expected totals also prove that duplicates are
        // dropped: 124 articles in the first row give 62.
        const QList<NewsArticle> out = NewsRepository::merge(in + in);
        QCOMPARE(out.size(), total);
        QHash<QString, int> per;
        for (const NewsArticle& a : out) {
            ++per[a.source];
        }
        int most = 0;
        for (int n : per) {
            most = std::max(most, n);
        }
        QCOMPARE(most, perSource);
        // The empty row has no first article to look at.
        if (!out.isEmpty()) {
            QCOMPARE(out.first().source, newsFeeds().first().key);
            // The newest has the highest index: with 30 articles that is minute 29, so 12:29.
            QCOMPARE(out.first().published, base.addSecs((counts.first() - 1) * 60));
        }
    }

    void mergeOrdersWithinASource()
    {
        const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
        NewsArticle undated = article(u"ithome"_qs, 1);
        NewsArticle dated = article(u"ithome"_qs, 2, yesterday);
        NewsArticle sameB = article(u"ithome"_qs, 3, yesterday.addSecs(-60));
        // Same time as sameB, which comes earlier in the input; only the title can put A before B.
        NewsArticle sameA = article(u"ithome"_qs, 4, yesterday.addSecs(-60));
        sameA.title = u"A"_qs;
        sameB.title = u"B"_qs;
        // The newest of the five, yet its source is not in the feed list, so it has to queue
        // behind ithome in the first round.
        NewsArticle unknown = article(u"elsewhere"_qs, 5, yesterday.addDays(1));
        const auto out = NewsRepository::merge({ unknown, undated, sameB, dated, sameA });
        QStringList ids;
        for (const NewsArticle& a : out) {
            ids << a.id;
        }
        // Round one gives dated, then unknown. With no other source left, the remaining ithome
        // articles follow: the two of equal time by title, then the undated one.
        QCOMPARE(ids, (QStringList { dated.id, unknown.id, sameA.id, sameB.id, undated.id }));
    }

    // ---- read marks and covers ----

    void readIdsKeepTheLast300()
    {
        for (int i = 1; i <= 300; ++i) {
            // True means the id was newly stored; a repeated or an empty id gives false, as
            // checked after the loop.
            QVERIFY(vt::test::await(m_repo->markRead(u"id-"_qs + QString::number(i))));
        }
        const QString before = m_prefs->getString(NewsStore::kReadIds).value_or(QString());
        QVERIFY(!vt::test::await(m_repo->markRead(u"id-5"_qs)));
        QVERIFY(!vt::test::await(m_repo->markRead(QString())));
        // Marking a known id again leaves the stored string as it was, so id-5 is not moved to the
        // end.
        QCOMPARE(m_prefs->getString(NewsStore::kReadIds).value_or(QString()), before);
        QVERIFY(vt::test::await(m_repo->markRead(u"id-301"_qs)));
        const QSet<QString> ids = m_repo->readIds();
        QCOMPARE(ids.size(), 300);
        // The list is full at 300, so storing id-301 pushes out the oldest, id-1.
        QVERIFY(!ids.contains(u"id-1"_qs));
        QVERIFY(ids.contains(u"id-2"_qs) && ids.contains(u"id-301"_qs));

        // Damaged stored text has to read as no marks, without an error for the caller.
        QVERIFY(vt::test::await(m_prefs->setString(NewsStore::kReadIds, u"{not json"_qs)));
        QVERIFY(m_repo->readIds().isEmpty());
    }

    void coversFromArticlePages()
    {
        const auto events = fetch();
        const QList<NewsArticle> all = events->frames.last().articles;
        // Looks up by link, since the link can be built from the key and the number. No match
        // gives an article with an empty id, which the loop over the cases checks for.
        const auto find = [&](const QString& key, int n) {
            const QString link = backend().apiBase() + DemoNews::articlePath(key, n);
            for (const NewsArticle& a : all) {
                if (a.link == link) {
                    return a;
                }
            }
            return NewsArticle();
        };
        const QString media = backend().apiBase() + u"/demo/media/"_qs;
        struct Case {
            NewsArticle article;
            QString cover;
        };
        const QList<Case> cases {
            // relative og:image
            { find(u"sspai"_qs, 4), media + DemoNews::coverName(u"sspai"_qs, 4) },
            // twitter:image only
            { find(u"sspai"_qs, 1), media + DemoNews::coverName(u"sspai"_qs, 1) },
            // content picture after a logo
            { find(u"sspai"_qs, 2), media + DemoNews::coverName(u"sspai"_qs, 2) },
            { find(u"sspai"_qs, 3), QString() }, // none
        };
        for (const Case& c : cases) {
            QVERIFY(!c.article.id.isEmpty());
            QCOMPARE(vt::test::await(m_repo->resolveCover(c.article)), c.cover);
            // The repeated call has to come from what was remembered; the request counts below
            // prove it.
            QCOMPARE(vt::test::await(m_repo->resolveCover(c.article)), c.cover);
            // The fallback "?" tells a missing entry from a remembered empty cover, which stands
            // for a page without a picture.
            QCOMPARE(m_repo->cachedCovers().value(c.article.id, u"?"_qs), c.cover);
        }
        // Each page once: found and not-found answers are both remembered.
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(requests(DemoNews::articlePath(u"sspai"_qs, n)), 1);
        }

        // No request: the source without look-ups, a card a peer sent, a non-web link.
        backend().clearRequests();
        const NewsArticle corvane = find(u"corvane"_qs, 1);
        QCOMPARE(vt::test::await(m_repo->resolveCover(corvane)), QString());
        NewsArticle peer = find(u"infoq"_qs, 1);
        // Keeps an id the feeds delivered but changes its link, so a known id alone must not be
        // enough to have a page fetched.
        peer.link = backend().apiBase() + u"/news/a/infoq/2.html?x=1"_qs;
        QCOMPARE(vt::test::await(m_repo->resolveCover(peer)), QString());
        NewsArticle stranger = peer;
        // The reverse case: an id that no feed delivered.
        stranger.id = u"made-up"_qs;
        QCOMPARE(vt::test::await(m_repo->resolveCover(stranger)), QString());
        QVERIFY(backend().requests().isEmpty());
        // A source without look-ups leaves no entry, unlike a page that was fetched and had no
        // picture.
        QVERIFY(!m_repo->cachedCovers().contains(corvane.id));

        // A page that cannot be fetched gives "" and is tried again later.
        NewsArticle failing = find(u"infoq"_qs, 4);
        // A queued reply serves one request, so the first look-up is dropped and the second gets
        // the regular page.
        backend().queueReply(DemoNews::articlePath(u"infoq"_qs, 4), [] {
            ScriptedReply r;
            r.drop = true;
            return r;
        }());
        vt::test::LogCapture log;
        QCOMPARE(vt::test::await(m_repo->resolveCover(failing)), QString());
        // Were the failure stored as an empty cover, the retry below would never reach the
        // network.
        QVERIFY(!m_repo->cachedCovers().contains(failing.id));
        QCOMPARE(log.count(u"[媒体号] 取封面失败（"_qs + failing.link + u"）："_qs), 1);
        QCOMPARE(vt::test::await(m_repo->resolveCover(failing)),
            media + DemoNews::coverName(u"infoq"_qs, 4));
    }

    void coversKeepTheLast200()
    {
        for (int i = 1; i <= 200; ++i) {
            vt::test::await(m_store->saveCover(u"c"_qs + QString::number(i), u"https://x/"_qs));
        }
        // Saving a known id replaces its value and adds no entry, so the size stays 200 and
        // nothing is pushed out.
        vt::test::await(m_store->saveCover(u"c5"_qs, u"https://y/"_qs));
        QCOMPARE(m_store->covers().size(), 200);
        vt::test::await(m_store->saveCover(u"c201"_qs, QString()));
        const auto covers = m_store->covers();
        QCOMPARE(covers.size(), 200);
        // The new c201 pushed out c1, the oldest. An empty cover takes up a place like any other.
        QCOMPARE(covers.first().first, u"c2"_qs);
        QCOMPARE(covers.last(), qMakePair(u"c201"_qs, QString()));
        QCOMPARE(m_repo->cachedCovers().value(u"c5"_qs), u"https://y/"_qs);
    }

    // ---- the list controller ----

    void firstFetchThenRefresh()
    {
        for (const QString& key : DemoNews::keys()) {
            // The 200 ms delay keeps the first fetch running while the state at the start is
            // checked.
            backend().setReply(
                feedPath(key), raw(200, m_demo.news().feed(key), "application/rss+xml", 200));
        }
        // Construction already starts a fetch, so the state is Loading before any call is made.
        NewsListController list(*m_repo, *m_clock);
        QList<std::pair<NewsListController::Status, bool>> seen;
        connect(&list, &NewsListController::stateChanged, this, [&] {
            seen.append({ list.status(), list.updating() });
        });
        QCOMPARE(list.status(), NewsListController::Status::Loading);
        QVERIFY(list.isFetching());
        // Right after start a fetch is running: nothing more is fetched.
        vt::test::await(list.refreshIfStale());
        QTRY_VERIFY_WITH_TIMEOUT(!list.isFetching(), 20000);
        QCOMPARE(feedRequests(), 12);
        QVERIFY(!seen.isEmpty());
        // The first frame makes the list Ready while other feeds are pending, so updating is still
        // true; it turns false only at the end.
        QCOMPARE(seen.first(), std::pair(NewsListController::Status::Ready, true));
        QCOMPARE(seen.last(), std::pair(NewsListController::Status::Ready, false));
        // Twelve feeds with eight articles each.
        QCOMPARE(list.data()->result.articles.size(), 96);

        // Unfolding survives frames and refreshes.
        QCOMPARE(list.data()->visibleOf(u"ithome"_qs), 3);
        list.expand(u"ithome"_qs);
        // Each expand adds ten to the allowance, 3, 13, 23, although the feed has just eight
        // articles. The allowance is not cut to the size of the group, and the hidden count stops
        // at 0.
        QCOMPARE(list.data()->visibleOf(u"ithome"_qs), 13);
        list.expand(u"ithome"_qs);
        QCOMPARE(list.data()->visibleOf(u"ithome"_qs), 23);
        QCOMPARE(list.data()->hiddenOf(list.data()->groups().first()), 0);

        // Stale only at 30 minutes.
        m_clock->advance(29 * 60 * 1000);
        QVERIFY(!list.isStale());
        vt::test::await(list.refreshIfStale());
        QCOMPARE(feedRequests(), 12);
        // Brings the age to exactly 30 minutes, which already counts as stale.
        m_clock->advance(60 * 1000);
        QVERIFY(list.isStale());

        seen.clear();
        const QList<NewsArticle> before = list.data()->result.articles;
        vt::test::await(list.refreshIfStale());
        // Twelve more requests, one per feed; the earlier call at 29 minutes added none.
        QCOMPARE(feedRequests(), 24);
        QCOMPARE(seen.first(), std::pair(NewsListController::Status::Ready, true));
        for (const auto& s : seen) {
            // A refresh keeps the list on screen: Loading is for the time before there is anything
            // to show.
            QVERIFY(s.first != NewsListController::Status::Loading);
        }
        QCOMPARE(seen.last(), std::pair(NewsListController::Status::Ready, false));
        QCOMPARE(list.data()->visibleOf(u"ithome"_qs), 23);
        QCOMPARE(list.data()->result.articles.size(), before.size());

        // Read marks: once, and the list follows.
        const QString id = before[5].id;
        vt::test::await(list.markRead(id));
        QVERIFY(newsArticleById(list.data(), id)->read);
        seen.clear();
        vt::test::await(list.markRead(id));
        // Marking the same article again must not signal a change, which would redraw the list for
        // nothing.
        QVERIFY(seen.isEmpty());
        QVERIFY(!newsArticleById(list.data(), QString()));
        QVERIFY(!newsArticleById(std::nullopt, id));
    }

    void failedRefreshKeepsTheList()
    {
        NewsListController list(*m_repo, *m_clock);
        QTRY_VERIFY_WITH_TIMEOUT(!list.isFetching(), 20000);
        // The first fetch also wrote this list to the cache, so the cached list that stands in
        // later must equal it.
        const QList<NewsArticle> shown = list.data()->result.articles;

        // Every feed fails, the cache stands in: the cached list, stale.
        failEveryFeed();
        vt::test::await(list.refresh());
        QCOMPARE(list.status(), NewsListController::Status::Ready);
        QVERIFY(list.stale());
        QVERIFY(!list.updating());
        QCOMPARE(list.data()->result.articles, shown);

        // Every feed fails and nothing is cached: the old list stays, stale.
        QVERIFY(vt::test::await(m_prefs->remove(NewsStore::kCache)));
        vt::test::await(list.refresh());
        QCOMPARE(list.status(), NewsListController::Status::Ready);
        QVERIFY(list.stale());
        QCOMPARE(list.data()->result.articles, shown);
    }

    // An article opened before the list has any frame is still marked, and the frames show
    // it read.
    void markReadBeforeTheFirstFrame()
    {
        const auto feeds = std::make_shared<ReplyGate>(); // no frame before the mark
        for (const QString& key : DemoNews::keys()) {
            ScriptedReply reply = raw(200, m_demo.news().feed(key), "application/rss+xml");
            // One gate is shared by the twelve replies, so a single open releases them together.
            reply.gate = feeds;
            backend().setReply(feedPath(key), reply);
        }
        NewsListController list(*m_repo, *m_clock);
        QVERIFY(!list.data());
        const QString id = u"ithome-1"_qs;
        vt::test::await(list.markRead(id));
        // The mark goes to the stored ids although the controller has no list to change; the first
        // frames pick it up from there.
        QVERIFY(m_repo->readIds().contains(id));
        QVERIFY(!list.data());
        feeds->open();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isFetching(), 20000);
        const auto shown = newsArticleById(list.data(), id);
        QVERIFY(shown);
        QVERIFY(shown->read);
    }

    void failedFirstFetchThenRetry()
    {
        failEveryFeed();
        NewsListController list(*m_repo, *m_clock);
        // Failed is reached only because there is neither a list nor a cache to fall back on.
        QTRY_COMPARE_WITH_TIMEOUT(list.status(), NewsListController::Status::Failed, 20000);
        QCOMPARE(list.errorMessage(), u"资讯加载失败，请检查网络后重试"_qs);
        QVERIFY(!list.data());
        // Brings back the demo backend's regular feeds, so the retry succeeds.
        backend().clearScripts();
        vt::test::await(list.refresh());
        QCOMPARE(list.status(), NewsListController::Status::Ready);
        QCOMPARE(list.data()->result.articles.size(), 96);
    }

    // ---- what the list page shows ----

    // A returning user without network: the cached list at once, updating while the fetch
    // runs; a new user without network: the skeleton, then the retry view.
    void listPageBodies()
    {
        failEveryFeed();
        {
            NewsListController list(*m_repo, *m_clock);
            QCOMPARE(newsListBody(newsShownState(list, m_repo->cachedArticles()), list.status(),
                         false, QString()),
                NewsListBody::skeleton);
            QTRY_COMPARE_WITH_TIMEOUT(list.status(), NewsListController::Status::Failed, 20000);
            QCOMPARE(newsListBody(newsShownState(list, m_repo->cachedArticles()), list.status(),
                         false, QString()),
                NewsListBody::retry);
        }
        QList<NewsArticle> cached;
        for (int i = 1; i <= 5; ++i) {
            cached << article(u"ithome"_qs, i) << article(u"sspai"_qs, i);
        }
        cached << article(u"geekpark"_qs, 1) << article(u"geekpark"_qs, 2)
               << article(u"geekpark"_qs, 3);
        seedCache(cached);
        NewsListController list(*m_repo, *m_clock);
        // Built from the cached articles while the controller's first fetch is still running; that
        // is why it is both updating and stale.
        const auto first = newsShownState(list, m_repo->cachedArticles());
        QVERIFY(first && first->updating && first->result.stale);
        QCOMPARE(first->result.articles.size(), 13);
        QCOMPARE(newsListBody(first, list.status(), false, QString()), NewsListBody::feed);
        QTRY_VERIFY_WITH_TIMEOUT(!list.isFetching(), 20000);
        const auto settled = newsShownState(list, m_repo->cachedArticles());
        QVERIFY(settled && !settled->updating && settled->result.stale);
        // A query of blanks leaves the feed in place even with search open; only text that remains
        // after trimming switches the body.
        QCOMPARE(newsListBody(settled, list.status(), true, u"   "_qs), NewsListBody::feed);
        QCOMPARE(newsListBody(settled, list.status(), true, u" x "_qs), NewsListBody::search);

        // Three articles: nothing hidden; five: two behind the more row, then none.
        QHash<QString, int> hidden;
        for (const NewsFeedGroup& g : settled->groups()) {
            // Three articles of a group show at first: five leave two hidden, three leave none.
            hidden.insert(g.key, settled->hiddenOf(g));
        }
        QCOMPARE(hidden.value(u"geekpark"_qs), 0);
        QCOMPARE(hidden.value(u"ithome"_qs), 2);
        list.expand(u"ithome"_qs);
        for (const NewsFeedGroup& g : list.data()->groups()) {
            // Expanding one source raises its own allowance only, from 3 to 13, so sspai still
            // hides two of five.
            QCOMPARE(list.data()->hiddenOf(g), g.key == u"sspai" ? 2 : 0);
        }
    }

    void listPageSearch()
    {
        QList<NewsArticle> articles { article(u"ithome"_qs, 1), article(u"sspai"_qs, 2),
            article(u"ithome"_qs, 3), article(u"elsewhere"_qs, 4) };
        articles[1].title = u"Open Source Weekly"_qs;
        // Stands in for the translation: it knows a single source name and returns other keys
        // unchanged.
        const auto t
            = [](const QString& key) { return key == u"news.source.ithome" ? u"ITHome"_qs : key; };
        const auto ids = [](const QList<NewsArticle>& list) {
            QStringList out;
            for (const NewsArticle& a : list) {
                out << a.id;
            }
            return out;
        };
        // The query is trimmed and compared without regard to case, and matches the translated
        // source name; the titles, T001 and T003, do not contain it.
        QCOMPARE(ids(newsSearch(articles, u"  ithOME "_qs, t)),
            (QStringList { u"ithome-1"_qs, u"ithome-3"_qs }));
        QCOMPARE(ids(newsSearch(articles, u"source"_qs, t)), QStringList { u"sspai-2"_qs });
        // A key outside the list matches by title only.
        QVERIFY(newsSearch(articles, u"elsewhere"_qs, t).isEmpty());
        QVERIFY(newsSearch(articles, u"  "_qs, t).isEmpty());

        QCOMPARE(NewsSourceStyle::of(u"ithome"_qs).label, u"IT"_qs);
        QCOMPARE(NewsSourceStyle::of(u"ithome"_qs).color, QColor(0xD7, 0x31, 0x2C));
        // Keys are matched in their exact case, so the capitals fall through to the fallback label
        // N.
        QCOMPARE(NewsSourceStyle::of(u"ITHOME"_qs).label, u"N"_qs);
        QCOMPARE(NewsSourceStyle::of(u"corvane"_qs).label.size(), 1);
    }

    // At most four look-ups at once; each finished one lets the next start; an article with
    // its own picture is never looked up.
    // At most four look-ups at a time, and none starts by itself: the screens call ensure
    // again after each change they draw (their own tests check that they do).
    void coversFourAtATime()
    {
        const auto events = fetch();
        QList<NewsArticle> shown;
        NewsArticle pictured;
        for (const NewsArticle& a : events->frames.last().articles) {
            // Leaves out corvane, for which no look-up is made, since the loop below waits for ten
            // entries and would not end otherwise.
            if (a.image.isEmpty() && a.source != u"corvane" && shown.size() < 10) {
                shown << a;
            }
            if (!a.image.isEmpty() && pictured.id.isEmpty()) {
                pictured = a;
            }
        }
        QCOMPARE(shown.size(), 10);
        // Placed second, among the first four, so it would take up one of the slots if it were not
        // skipped.
        shown.insert(1, pictured);
        NewsCoversService covers(*m_repo);
        int rounds = 0;
        while (covers.covers().size() < 10) {
            const qsizetype before = covers.covers().size();
            covers.ensure(shown);
            // Ten articles go in rounds of 4, 4 and 2: the last round has 10 - 8 = 2 left.
            QCOMPARE(covers.inFlight(), int(std::min<qsizetype>(4, 10 - before)));
            // Waits until the round has drained; nothing new starts before the next ensure.
            QTRY_COMPARE_WITH_TIMEOUT(covers.inFlight(), 0, 20000);
            QCOMPARE(covers.covers().size(), before + std::min<qsizetype>(4, 10 - before));
            ++rounds;
        }
        QCOMPARE(rounds, 3);
        QVERIFY(!covers.covers().contains(pictured.id));
        QCOMPARE(requests(QUrl(pictured.link).path()), 0);
        QCOMPARE(newsImageOf(pictured, covers.covers()), pictured.image);
        // A second service starts from what was found.
        NewsCoversService again(*m_repo);
        // The finds are kept by the repository, not only by the service that asked for them.
        QCOMPARE(again.covers(), covers.covers());
    }

    // A feed that sends a byte every little while never reaches the idle limit; the fetch's
    // deadline ends it, the other feeds' list comes out and the feed counts as empty.
    void tricklingFeedEndsAtTheDeadline()
    {
        vt::test::LogCapture log;
        // One mebibyte stays under the 2 MB body cap, so the cap cannot be what ends this feed.
        ScriptedReply slow = raw(200, QByteArray(1 << 20, 'x'), "application/rss+xml");
        slow.trickleMs = 5;
        backend().setReply(feedPath(u"ithome"_qs), slow);
        const qint64 start = m_clock->nowMs();
        const auto events = listen(m_repo->fetchStream());
        // With the clock standing still until the other feeds are in, neither limit can hit them.
        QTRY_COMPARE_WITH_TIMEOUT(events->frames.size(), 11, 20000);
        // The clock moves a second at a time, each after more bytes have gone out: the
        // feed is never idle for the 12 seconds of the idle limit.
        while (true) {
            // Ends the loop with a failure if the deadline does not work; the 5 seconds leave room
            // for the steps of the clock.
            QVERIFY2(m_clock->nowMs() - start <= NewsHttp::kDeadlineMs + 5000, "no deadline");
            const qint64 sent = backend().trickledBytes();
            // At least three more bytes must have gone out before the next second passes, so the
            // idle time cannot build up over several steps.
            QTRY_VERIFY(events->closed || backend().trickledBytes() > sent + 2);
            if (events->closed) {
                break;
            }
            m_clock->advance(1000);
        }
        // Ended by the deadline, never by the idle limit.
        QVERIFY(m_clock->nowMs() - start >= NewsHttp::kDeadlineMs);
        QCOMPARE(log.count(u"receiveTimeout"_qs), 0);
        const NewsFetchResult& last = events->frames.last();
        QCOMPARE(last.emptyFeeds, QStringList { u"ithome"_qs });
        QVERIFY(!sourcesOf(last.articles).contains(u"ithome"_qs));
        QCOMPARE(sourcesOf(last.articles).size(), 11);
        QCOMPARE(log.count(u"ithome 拉取失败"_qs), 1);
        QCOMPARE(log.count(u"totalTimeout"_qs), 1);
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file; it has to
// come after the class.
VT_TEST_GUILESS_MAIN(TestNewsRepository)
#include "test_news_repository.moc"
