#pragma once

#include "core/util/owned_task.h"
#include "data/model/news_article.h"
#include "data/news/news_feed.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace vt {

class Clock;
class NewsHttp;
class NewsStore;

// One fetch's stream: zero or more frames while feeds are pending, then one final frame or
// one failure, then `closed`. It belongs to the repository and goes after it has closed; a
// listener that leaves simply disconnects.
class NewsFetch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void frame(const vt::NewsFetchResult& result);
    void failed(const QString& message);
    void closed();
};

// The news reader's only source of data: fetches the built-in feeds in parallel, publishes
// the merged list frame by frame, keeps the last good list as a cache that stands in for
// sources that fail, remembers read articles and looks up covers on article pages.
class NewsRepository : public QObject {
    Q_OBJECT
public:
    // Frames and the cache hold at most this many articles.
    static constexpr int kMergeLimit = 120;

    NewsRepository(NewsHttp& http, NewsStore& store, Clock& clock, QHash<QString, QString> feedUrls,
        QObject* parent = nullptr);
    ~NewsRepository() override;

    // Starts a fetch of every feed. The first event comes from the event loop, so the caller
    // connects after this returns. Only the newest fetch writes the cache.
    [[nodiscard]] NewsFetch* fetchStream();

    [[nodiscard]] QList<NewsArticle> cachedArticles() const;
    [[nodiscard]] qint64 cachedAt() const;
    [[nodiscard]] QSet<QString> readIds() const;
    QCoro::Task<bool> markRead(QString id);
    [[nodiscard]] QHash<QString, QString> cachedCovers() const;
    // The cover of an article of a configured feed with cover look-ups, from the covers
    // already found or from its page (http or https only); "" otherwise or on failure.
    // Articles that did not come from the feeds (a card a peer sent) are never looked up.
    QCoro::Task<QString> resolveCover(NewsArticle article);

    // De-duplicated by id, newest first per source, sources in feed order, interleaved.
    [[nodiscard]] static QList<NewsArticle> merge(const QList<NewsArticle>& articles);
    [[nodiscard]] static QString failureMessage();

private:
    struct Fetch;
    OwnedTask<> runFetch(std::shared_ptr<Fetch> fetch);
    OwnedTask<> runFeed(std::shared_ptr<Fetch> fetch, NewsFeed feed);
    QCoro::Task<QList<NewsArticle>> fetchFeed(NewsFeed feed);
    OwnedTask<> finish(std::shared_ptr<Fetch> fetch);
    [[nodiscard]] NewsFetchResult frame(const Fetch& fetch, bool stale) const;
    [[nodiscard]] QList<NewsArticle> withReadState(QList<NewsArticle> articles) const;
    [[nodiscard]] bool cameFromFeeds(const NewsArticle& article) const;

    NewsHttp& m_http;
    NewsStore& m_store;
    Clock& m_clock;
    QHash<QString, QString> m_urls;
    quint64 m_generation = 0;
    // Articles the feeds delivered in this run, id -> link.
    QHash<QString, QString> m_delivered;
};

} // namespace vt
