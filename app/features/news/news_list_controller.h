#pragma once

#include "core/util/owned_task.h"
#include "data/model/news_article.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <algorithm>
#include <optional>

namespace vt {

class Clock;
class NewsFetch;
class NewsRepository;

// The list as the news screens show it.
struct NewsListState {
    NewsFetchResult result;
    // Sources the user unfolded: how many of their articles to show.
    QHash<QString, int> expanded;
    // A fetch is running and more frames may come.
    bool updating = false;

    [[nodiscard]] QList<NewsFeedGroup> groups() const { return groupBySource(result.articles); }
    [[nodiscard]] int visibleOf(const QString& key) const { return expanded.value(key, 3); }
    [[nodiscard]] int hiddenOf(const NewsFeedGroup& group) const
    {
        return std::max(0, int(group.articles.size()) - visibleOf(group.key));
    }
};

// The first article of the state's list with that id; none without a state or an id.
[[nodiscard]] std::optional<NewsArticle> newsArticleById(
    const std::optional<NewsListState>& state, const QString& id);

// Turns the repository's fetches into the list state the screens watch: loading until the
// first frame, then the list with every frame while feeds still arrive, or the error. It
// lives as long as its engine's services, so leaving and re-entering the news page keeps the
// list; only refresh() and a stale list fetch again. It starts its first fetch when made.
class NewsListController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(bool updating READ updating NOTIFY stateChanged)
    Q_PROPERTY(bool stale READ stale NOTIFY stateChanged)
public:
    // A cache this old (or none) is fetched again.
    static constexpr qint64 kStaleMs = 30 * 60 * 1000;

    enum class Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    NewsListController(NewsRepository& repository, Clock& clock, QObject* parent = nullptr);
    ~NewsListController() override;

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] QString errorMessage() const { return m_error; }
    [[nodiscard]] bool updating() const { return m_data && m_data->updating; }
    [[nodiscard]] bool stale() const { return m_data && m_data->result.stale; }
    // The state on show (none while loading or failed).
    [[nodiscard]] const std::optional<NewsListState>& data() const { return m_data; }
    // True from subscribing to a fetch until it has ended.
    [[nodiscard]] bool isFetching() const { return m_fetching; }

    // Fetches everything again; the list on show stays until the first new frame.
    OwnedTask<> refresh();
    // Refreshes when no fetch is running and the cache is stale.
    OwnedTask<> refreshIfStale();
    [[nodiscard]] bool isStale() const;
    // Marks an article read, also before the first frame (later frames carry the mark).
    OwnedTask<> markRead(QString id);
    // Shows 10 more articles of a source.
    void expand(const QString& key);

Q_SIGNALS:
    void stateChanged();
    // A subscription has ended (closed, failed or overtaken by a newer one).
    void ended();

private:
    // Subscribes to a new fetch (the older one no longer reaches the state) and gives its
    // number; `ended` fires with it when the fetch has ended.
    quint64 subscribe();
    void onChunk(quint64 subscription, const NewsFetchResult& frame);
    void onEnded(quint64 subscription, const QString& error);
    void settle();
    void publish(NewsListState state);

    NewsRepository& m_repository;
    Clock& m_clock;
    Status m_status = Status::Loading;
    QString m_error;
    std::optional<NewsListState> m_data;
    std::optional<NewsListState> m_latest;
    QPointer<NewsFetch> m_fetch;
    quint64 m_subscription = 0;
    bool m_fetching = false;
    // The last subscription that has ended, and whether it failed.
    quint64 m_ended = 0;
    quint64 m_failed = 0;
};

// Cover look-ups for articles shown without a picture, at most four at a time. Its map
// starts from the covers found in earlier runs.
class NewsCoversService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxInFlight = 4;

    explicit NewsCoversService(NewsRepository& repository, QObject* parent = nullptr);
    ~NewsCoversService() override;

    // id -> address; an empty address: nothing was found.
    [[nodiscard]] const QHash<QString, QString>& covers() const { return m_covers; }
    [[nodiscard]] int inFlight() const { return int(m_inFlight.size()); }

    // Starts look-ups for the articles (in order) that have no web picture and no entry yet,
    // while fewer than four are in flight. The screens call it again after every change they
    // draw, so each finished look-up lets the next one start.
    void ensure(const QList<NewsArticle>& articles);

Q_SIGNALS:
    void coversChanged();

private:
    OwnedTask<> resolve(NewsArticle article);

    NewsRepository& m_repository;
    QHash<QString, QString> m_covers;
    QSet<QString> m_inFlight;
};

// The picture to show: the article's own, else its looked-up cover, else ""; http and https
// addresses only.
[[nodiscard]] QString newsImageOf(
    const NewsArticle& article, const QHash<QString, QString>& covers);

} // namespace vt
