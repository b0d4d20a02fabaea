/*
 * Keeps the news list as one value that is replaced whole, and looks up missing cover pictures
 * beside it. A refresh subscribes to a repository fetch under a new number; frames and the end of
 * the fetch come back with that number, and those of an overtaken fetch are dropped. New lists go
 * out through publish(), which sets data, status and error before it signals. The coroutine in
 * refresh() sleeps until its fetch has ended, then settles what a failure means for the list on
 * show. Covers live in a map of their own, keyed by article id, and newsImageOf() joins the two.
 */
#include "features/news/news_list_controller.h"

#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/next_emission.h"
#include "core/util/spawn.h"
#include "core/util/web_url.h"
#include "data/repo/news_repository.h"

namespace vt {

std::optional<NewsArticle> newsArticleById(
    const std::optional<NewsListState>& state, const QString& id)
{
    if (!state || id.isEmpty()) {
        return std::nullopt;
    }
    for (const NewsArticle& a : state->result.articles) {
        if (a.id == id) {
            return a;
        }
    }
    return std::nullopt;
}

NewsListController::NewsListController(NewsRepository& repository, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_clock(clock)
{
    // The first read of the list fetches at once; it shows loading until the first frame.
    spawn(refresh(), QStringLiteral("资讯"), QStringLiteral("抓取失败"));
}

NewsListController::~NewsListController()
{
    // Lambda connections would otherwise last until the QObject base is destroyed, after the
    // members they use are gone. A fetch already deleted reads as null.
    if (m_fetch) {
        m_fetch->disconnect(this);
    }
}

void NewsListController::publish(NewsListState state)
{
    // m_data holds a list exactly while the status is Ready. Listeners run inside the emit, so the
    // fields are set before it.
    m_data = std::move(state);
    m_status = Status::Ready;
    m_error.clear();
    Q_EMIT stateChanged();
}

quint64 NewsListController::subscribe()
{
    m_latest.reset();
    m_fetching = true;
    const quint64 previous = m_subscription;
    // Numbers start at 1, so the zeros in m_ended and m_failed match no fetch. With fetch 1 still
    // running, a second refresh takes number 2 and raises m_ended to 1, which frees the first
    // waiter but not the second.
    const quint64 subscription = ++m_subscription;
    if (m_fetch) {
        m_fetch->disconnect(this);
    }
    // The older fetch runs on by itself; whoever waited for it stops waiting.
    if (previous > m_ended) {
        m_ended = previous;
        Q_EMIT ended();
    }
    m_fetch = m_repository.fetchStream();
    connect(m_fetch, &NewsFetch::frame, this,
        [this, subscription](const NewsFetchResult& frame) { onChunk(subscription, frame); });
    connect(m_fetch, &NewsFetch::failed, this,
        [this, subscription](const QString& message) { onEnded(subscription, message); });
    connect(m_fetch, &NewsFetch::closed, this,
        [this, subscription] { onEnded(subscription, QString()); });
    return subscription;
}

void NewsListController::onChunk(quint64 subscription, const NewsFetchResult& frame)
{
    if (subscription != m_subscription) {
        return;
    }
    NewsListState state;
    state.result = frame;
    // The unfolded counts belong to this state, not to the fetch result; without this a new frame
    // would fold the sources again.
    state.expanded = m_data ? m_data->expanded : QHash<QString, int>();
    state.updating = true;
    m_latest = state;
    publish(std::move(state));
}

void NewsListController::onEnded(quint64 subscription, const QString& error)
{
    // If a fetch reports failed and then closed, the first raises m_ended to its number and the
    // second stops here.
    if (subscription != m_subscription || m_ended >= subscription) {
        return;
    }
    m_fetching = false;
    m_ended = subscription;
    if (!error.isEmpty()) {
        log::warn(QStringLiteral("资讯"), QStringLiteral("抓取失败"), error);
        m_failed = subscription;
        m_error = error;
    } else if (m_status == Status::Loading) {
        // Ended without any frame: the empty list.
        publish(m_latest.value_or(NewsListState()));
    }
    // Runs before the emit, so a waiting refresh() resumes on a list whose updating flag is
    // already off.
    settle();
    Q_EMIT ended();
}

void NewsListController::settle()
{
    // When a fetch fails while loading, with no frame, both are empty: nothing is published, and
    // the status stays Loading until refresh() sets Failed.
    std::optional<NewsListState> current = m_status == Status::Ready ? m_data : m_latest;
    if (!current || !current->updating) {
        return;
    }
    current->updating = false;
    m_latest = current;
    if (m_status == Status::Ready) {
        publish(*current);
    }
}

OwnedTask<> NewsListController::refresh()
{
    // Taken before the wait, since frames can fill m_data meanwhile. With a list on show the
    // screens keep it and see it updating; without one they go back to loading.
    const bool hadData = m_status == Status::Ready && m_data.has_value();
    if (!hadData) {
        m_data.reset();
        m_status = Status::Loading;
        m_error.clear();
        Q_EMIT stateChanged();
    } else {
        NewsListState state = *m_data;
        state.updating = true;
        publish(std::move(state));
    }
    const quint64 subscription = subscribe();
    // The signal does not say which fetch ended, so the number is checked again after each
    // emission.
    while (m_ended < subscription) {
        co_await nextEmission(this, &NewsListController::ended);
    }
    // An overtaken refresh leaves here too; the newer one deals with the outcome.
    if (m_failed != subscription) {
        co_return;
    }
    // The fetch failed without a frame: the list on show is still the old one.
    if (!hadData || !m_data) {
        m_data.reset();
        m_status = Status::Failed;
        Q_EMIT stateChanged();
        co_return;
    }
    NewsListState state = *m_data;
    state.result.stale = true;
    publish(std::move(state));
}

OwnedTask<> NewsListController::refreshIfStale()
{
    if (m_fetching || !isStale()) {
        co_return;
    }
    co_await refresh();
}

bool NewsListController::isStale() const
{
    const qint64 at = m_repository.cachedAt();
    // Zero means there is no cache time. The limit itself counts as stale: at exactly 1,800,000 ms
    // (30 minutes) a new fetch is due.
    return at == 0 || m_clock.nowMs() - at >= kStaleMs;
}

OwnedTask<> NewsListController::markRead(QString id)
{
    if (id.isEmpty()) {
        co_return;
    }
    // Kept even before any list is on show (an article window opened on its own): the next
    // frames carry the read flag from the repository.
    const bool added = co_await m_repository.markRead(id);
    if (!added || !m_data) {
        co_return;
    }
    // Copied after the wait, so a frame that arrived meanwhile is not replaced by an older list.
    NewsListState state = *m_data;
    for (NewsArticle& a : state.result.articles) {
        if (a.id == id) {
            a = a.copyWith();
        }
    }
    publish(std::move(state));
}

void NewsListController::expand(const QString& key)
{
    if (!m_data) {
        return;
    }
    NewsListState state = *m_data;
    // A source not yet unfolded counts as 3, so the steps are 3, 13, 23. The count may pass the
    // number of articles; hiddenOf() stops at 0.
    state.expanded.insert(key, state.visibleOf(key) + 10);
    publish(std::move(state));
}

NewsCoversService::NewsCoversService(NewsRepository& repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_covers(repository.cachedCovers())
{
}

NewsCoversService::~NewsCoversService() = default;

void NewsCoversService::ensure(const QList<NewsArticle>& articles)
{
    for (const NewsArticle& a : articles) {
        // An empty entry counts as well, so an article whose look-up found nothing is not tried
        // again.
        if (!webUrlOrEmpty(a.image).isEmpty() || m_covers.contains(a.id)
            || m_inFlight.contains(a.id)) {
            continue;
        }
        if (m_inFlight.size() >= kMaxInFlight) {
            return;
        }
        // Entered before the task starts, so the limit holds within this loop: of six new
        // articles, with none finishing meanwhile, four start and the fifth ends the call.
        m_inFlight.insert(a.id);
        spawn(resolve(a), QStringLiteral("媒体号"), QStringLiteral("补封面失败"));
    }
}

OwnedTask<> NewsCoversService::resolve(NewsArticle article)
{
    QString cover;
    QString failure;
    try {
        cover = co_await m_repository.resolveCover(article);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        log::warn(QStringLiteral("媒体号"), QStringLiteral("补封面失败（%1）").arg(article.link),
            failure);
        cover.clear();
    }
    // Slot and map are updated before the signal: a listener that calls ensure() finds room for
    // the next look-up and does not start this one again. A failed look-up is stored as an empty
    // cover.
    m_inFlight.remove(article.id);
    m_covers.insert(article.id, cover);
    Q_EMIT coversChanged();
}

QString newsImageOf(const NewsArticle& article, const QHash<QString, QString>& covers)
{
    // Pictures are shown from the web only, whatever a feed or an older cache holds.
    const QString own = webUrlOrEmpty(article.image);
    if (!own.isEmpty()) {
        return own;
    }
    return webUrlOrEmpty(covers.value(article.id));
}

} // namespace vt
