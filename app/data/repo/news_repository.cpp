/*
 * Downloads the configured news feeds in parallel and turns them into one merged list that is
 * published as it grows. fetchStream creates a shared Fetch record and a stream, runFetch starts
 * one runFeed per feed, and the runFeed that brings the pending count to zero goes on to finish,
 * which saves the cache and closes the stream. Each published frame joins what the feeds have
 * brought so far with cached articles of the sources that have brought nothing. Delivered ids and
 * links are kept across fetches, so that resolveCover can tell feed articles from others before it
 * requests a page.
 */
#include "data/repo/news_repository.h"

#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/news/feed_parser.h"
#include "data/news/news_http.h"
#include "data/news/news_store.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>

namespace vt {

namespace {

const QString kNews = QStringLiteral("资讯");
const QString kCovers = QStringLiteral("媒体号");

// Orders by date, newest first, with dated articles ahead of undated ones. Equal dates, and two
// undated articles, fall back to the title, so the order does not depend on which feed answered
// first.
bool newestFirst(const NewsArticle& a, const NewsArticle& b)
{
    if (a.published && b.published && *a.published != *b.published) {
        return *a.published > *b.published;
    }
    if (a.published.has_value() != b.published.has_value()) {
        return a.published.has_value();
    }
    return a.title < b.title;
}

// A scheme alone is not enough: relative addresses and ones without a host are refused along with
// schemes such as file or data.
bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == u"https" || url.scheme() == u"http");
}

} // namespace

// State of one fetch, held through a shared_ptr by its coroutines, so it lives until the last of
// them ends.
struct NewsRepository::Fetch {
    QPointer<NewsFetch> stream;
    quint64 generation = 0;
    // Collected in the order the feeds answer, not in feed order; merge sorts that out.
    QList<NewsArticle> fresh;
    // Keys of feeds that brought at least one article; frame drops the cached articles of these
    // sources.
    QSet<QString> delivered;
    // Keys of feeds that brought nothing, whether through an error, an empty body or a parse
    // without articles.
    QStringList empty;
    int pending = 0;
    bool open = true;
};

NewsRepository::NewsRepository(NewsHttp& http, NewsStore& store, Clock& clock,
    QHash<QString, QString> feedUrls, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_store(store)
    , m_clock(clock)
    , m_urls(std::move(feedUrls))
{
}

NewsRepository::~NewsRepository() = default;

QString NewsRepository::failureMessage()
{
    return QStringLiteral("资讯加载失败，请检查网络后重试");
}

NewsFetch* NewsRepository::fetchStream()
{
    auto fetch = std::make_shared<Fetch>();
    fetch->stream = new NewsFetch(this);
    // A later call raises m_generation past this value, which is how finish knows that the fetch
    // has been overtaken.
    fetch->generation = ++m_generation;
    // Taken out before the move below, which leaves `fetch` empty.
    NewsFetch* stream = fetch->stream;
    spawn(runFetch(std::move(fetch)), kNews, QStringLiteral("抓取失败"));
    return stream;
}

OwnedTask<> NewsRepository::runFetch(std::shared_ptr<Fetch> fetch)
{
    // The caller connects to the stream once this has returned to it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Set before the first feed starts. Counting up inside the loop could let a feed that finishes
    // at once see zero and end the fetch early.
    fetch->pending = int(newsFeeds().size());
    for (const NewsFeed& feed : newsFeeds()) {
        spawn(runFeed(fetch, feed), kNews, QStringLiteral("抓取失败"));
    }
}

// The feed is taken by value because the coroutine can outlast the loop that started it.
OwnedTask<> NewsRepository::runFeed(std::shared_ptr<Fetch> fetch, NewsFeed feed)
{
    QList<NewsArticle> articles = co_await fetchFeed(feed);
    // Nothing suspends between this and the test of the count below, so exactly one feed sees zero
    // and runs finish.
    --fetch->pending;
    if (articles.isEmpty()) {
        // An empty result is not marked as delivered, so the cached articles of this feed stay in
        // the frames.
        fetch->empty.append(feed.key);
    } else {
        for (const NewsArticle& a : articles) {
            m_delivered.insert(a.id, a.link);
        }
        // If two feeds carry the same id, the one that answered first keeps it, since merge takes
        // the first occurrence.
        fetch->fresh += articles;
        // Frame compares these keys with an article's source, so the two must use the same values.
        fetch->delivered.insert(feed.key);
    }
    if (!fetch->open) {
        co_return;
    }
    if (fetch->pending > 0) {
        // A feed that brought nothing changes no articles, so it sends no frame of its own. With
        // three feeds answering full, empty, full, the first sends a frame, the second none, and
        // the third goes to finish.
        if (!articles.isEmpty() && fetch->stream) {
            Q_EMIT fetch->stream->frame(frame(*fetch, false));
        }
        co_return;
    }
    co_await finish(fetch);
}

OwnedTask<> NewsRepository::finish(std::shared_ptr<Fetch> fetch)
{
    fetch->open = false;
    // Becomes the stale flag of the last frame: true when its articles can come from the cache
    // alone.
    const bool nothingFresh = merge(fetch->fresh).isEmpty();
    const NewsFetchResult last = frame(*fetch, nothingFresh);
    const auto close = [&fetch] {
        if (fetch->stream) {
            Q_EMIT fetch->stream->closed();
            // Deferred deletion keeps the stream valid while slots connected to `closed` are still
            // running.
            fetch->stream->deleteLater();
        }
    };
    // Reached only when neither the feeds nor the cache have an article to show; a failed fetch
    // with a filled cache ends in a stale frame instead.
    if (last.articles.isEmpty()) {
        if (fetch->stream) {
            Q_EMIT fetch->stream->failed(failureMessage());
        }
        close();
        co_return;
    }
    // With nothing fresh the cache is left alone, so old articles are not saved again under the
    // current time.
    if (nothingFresh) {
        log::line(
            QStringLiteral("[资讯] 所有源都没拉到，回读本机缓存 %1 条").arg(last.articles.size()));
    } else if (fetch->generation == m_generation) {
        // The whole final list, cached sources of failed feeds included: a failed feed never
        // empties its part of a good cache. A fetch that a newer one overtook writes nothing.
        co_await m_store.saveCache(m_clock.nowMs(), last.articles);
    }
    // Tested again because the stream may have gone during the save. An overtaken fetch still
    // sends its last frame here, although it saved nothing.
    if (fetch->stream) {
        Q_EMIT fetch->stream->frame(last);
    }
    close();
}

// Turns request and parse errors into a logged warning and an empty list, so one bad feed cannot
// stop the count in runFeed from reaching zero.
QCoro::Task<QList<NewsArticle>> NewsRepository::fetchFeed(NewsFeed feed)
{
    QPointer<NewsRepository> self(this);
    QString failure;
    QString parseError;
    try {
        // A feed key without a configured address yields an empty string here, which is passed on
        // as it is.
        const NewsHttp::Answer answer = co_await m_http.get(m_urls.value(feed.key));
        // The repository may have been destroyed during the request; the text is then not worth
        // parsing.
        if (!self) {
            co_return QList<NewsArticle>();
        }
        if (answer.text.isEmpty()) {
            log::line(
                QStringLiteral("[资讯] %1 返回空内容（HTTP %2）").arg(feed.key).arg(answer.status));
            co_return QList<NewsArticle>();
        }
        // Off the GUI thread: the body is outside text of up to the cap.
        QFuture<QList<NewsArticle>> parsing
            = QtConcurrent::run([text = answer.text, feed, url = answer.url] {
                  // The worker gets its own copies of text, feed and address, so it touches
                  // neither the repository nor this coroutine's locals.
                  return news::parseFeedXml(text, feed, url);
              });
        QList<NewsArticle> articles = co_await parsing;
        if (articles.isEmpty()) {
            log::line(
                QStringLiteral("[资讯] %1 解析出 0 条（多半不是 feed，是拦截页）").arg(feed.key));
        }
        co_return articles;
    } catch (const NewsHttpError& e) {
        failure = e.kind();
    } catch (const std::exception& e) {
        parseError = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        log::warn(kNews, feed.key + QStringLiteral(" 拉取失败"), failure);
    } else {
        log::warn(kNews, feed.key + QStringLiteral(" 解析异常"), parseError);
    }
    co_return QList<NewsArticle>();
}

// Fresh articles go in first, so merge prefers them to cached ones with the same id. If feed A has
// delivered and feed B is pending or failed, A's cached articles are left out and B's remain.
NewsFetchResult NewsRepository::frame(const Fetch& fetch, bool stale) const
{
    QList<NewsArticle> all = fetch.fresh;
    for (const NewsArticle& a : m_store.cachedArticles()) {
        if (!fetch.delivered.contains(a.source)) {
            all.append(a);
        }
    }
    return NewsFetchResult { withReadState(merge(all)), fetch.empty, stale };
}

// Groups by source, sorts each group, then takes one article per source in each pass. Sources A
// (a1, a2, a3) and B (b1) give a1, b1, a2, a3, so a busy source cannot push the others off the
// top.
QList<NewsArticle> NewsRepository::merge(const QList<NewsArticle>& articles)
{
    // Groups of indexes into `articles`, so each article is copied once, into the result.
    QSet<QString> seen;
    seen.reserve(articles.size());
    QStringList order;
    QHash<QString, QList<qsizetype>> groups;
    for (qsizetype i = 0; i < articles.size(); ++i) {
        const NewsArticle& a = articles[i];
        // The first occurrence of an id wins, which callers rely on when they put preferred
        // articles first.
        if (seen.contains(a.id)) {
            continue;
        }
        seen.insert(a.id);
        auto it = groups.find(a.source);
        if (it == groups.end()) {
            order.append(a.source);
            it = groups.insert(a.source, {});
        }
        it->append(i);
    }
    for (auto& group : groups) {
        std::stable_sort(group.begin(), group.end(),
            [&](qsizetype x, qsizetype y) { return newestFirst(articles[x], articles[y]); });
    }
    std::stable_sort(order.begin(), order.end(),
        [](const QString& a, const QString& b) { return newsFeedOrder(a) < newsFeedOrder(b); });
    QList<const QList<qsizetype>*> ordered;
    for (const QString& key : order) {
        // These pointers stay valid because `groups` is not changed any more; each key in `order`
        // was inserted with its group, so the lookup adds nothing.
        ordered.append(&groups[key]);
    }

    QList<NewsArticle> out;
    out.reserve(std::min<qsizetype>(seen.size(), kMergeLimit));
    for (qsizetype pass = 0;; ++pass) {
        bool took = false;
        for (const QList<qsizetype>* group : ordered) {
            if (pass < group->size()) {
                out.append(articles[(*group)[pass]]);
                took = true;
                // Checked after each append, so a pass can stop halfway and the list never exceeds
                // the limit.
                if (out.size() >= kMergeLimit) {
                    return out;
                }
            }
        }
        // A pass that found every group used up ends the loop; empty input ends in the first pass
        // with an empty list.
        if (!took) {
            return out;
        }
    }
}

QList<NewsArticle> NewsRepository::withReadState(QList<NewsArticle> articles) const
{
    const QSet<QString> ids = readIds();
    if (ids.isEmpty()) {
        return articles;
    }
    for (NewsArticle& a : articles) {
        if (ids.contains(a.id)) {
            a = a.copyWith();
        }
    }
    return articles;
}

QList<NewsArticle> NewsRepository::cachedArticles() const
{
    return withReadState(m_store.cachedArticles());
}

qint64 NewsRepository::cachedAt() const
{
    return m_store.cachedAt();
}

QSet<QString> NewsRepository::readIds() const
{
    const QStringList ids = m_store.readIds();
    return QSet<QString>(ids.begin(), ids.end());
}

QCoro::Task<bool> NewsRepository::markRead(QString id)
{
    co_return co_await m_store.markRead(std::move(id));
}

QHash<QString, QString> NewsRepository::cachedCovers() const
{
    QHash<QString, QString> out;
    for (const auto& [id, address] : m_store.covers()) {
        out.insert(id, address);
    }
    return out;
}

// An id delivered in this run is judged by its latest delivered link alone. The cache is consulted
// only for unknown ids, and there id and link must both match, so a known id paired with another
// link is refused.
bool NewsRepository::cameFromFeeds(const NewsArticle& article) const
{
    const auto it = m_delivered.constFind(article.id);
    if (it != m_delivered.constEnd()) {
        return *it == article.link;
    }
    const QList<NewsArticle> cached = m_store.cachedArticles();
    return std::any_of(cached.begin(), cached.end(),
        [&](const NewsArticle& a) { return a.id == article.id && a.link == article.link; });
}

QCoro::Task<QString> NewsRepository::resolveCover(NewsArticle article)
{
    QPointer<NewsRepository> self(this);
    if (article.link.isEmpty()) {
        co_return QString();
    }
    const std::optional<NewsFeed> feed = newsFeedByKey(article.source);
    if (!feed || !feed->coverLookup || !cameFromFeeds(article)) {
        co_return QString();
    }
    // A stored entry ends the lookup even when its address is empty, without a request for the
    // page.
    for (const auto& [id, address] : m_store.covers()) {
        if (id == article.id) {
            co_return address;
        }
    }
    if (!isWebAddress(article.link)) {
        co_return QString();
    }
    QString failure;
    QString cover;
    try {
        const NewsHttp::Answer answer = co_await m_http.get(article.link);
        if (!self) {
            co_return QString();
        }
        QFuture<QString> finding = QtConcurrent::run(
            [text = answer.text, link = article.link] { return news::htmlMetaImage(text, link); });
        cover = co_await finding;
    } catch (const NewsHttpError& e) {
        failure = e.kind();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // A failed request or search saves nothing, so a later call can try again. A page that simply
    // has no usable picture goes on and saves an empty cover.
    if (!failure.isEmpty()) {
        log::warn(kCovers, QStringLiteral("取封面失败（%1）").arg(article.link), failure);
        co_return QString();
    }
    // The search ran on another thread while the repository could go away, so this must come
    // before m_store is used.
    if (!self) {
        co_return QString();
    }
    // Pictures are shown from the web only.
    if (!isWebAddress(cover)) {
        cover.clear();
    }
    co_await m_store.saveCover(article.id, cover);
    co_return cover;
}

} // namespace vt
