/*
 * Turns the shared news list into plain maps that the page can draw: cards grouped by source, or
 * rows of search results. Changes of the list, the covers, the language and the router, and the
 * page's own search state, meet in the one signal changed(). That signal first drops the
 * remembered state and cards, so whoever reads next builds them anew from shown(). User actions go
 * the other way, to the list, the router or the window service, and their effect on the list
 * returns through the same signal. Cover look-ups are put off to a later turn of the event loop.
 */
#include "features/news/news_list_page_controller.h"

#include "core/format/time_format.h"
#include "core/i18n/app_i18n.h"
#include "core/router/router.h"
#include "core/util/clock.h"
#include "core/util/spawn.h"
#include "data/news/news_feed.h"
#include "data/repo/news_repository.h"
#include "domain/window/desktop_window_service.h"
#include "features/news/news_list_controller.h"
#include "features/news/news_list_view.h"

#include <QUrl>

namespace vt {

namespace {

const QString kTag = QStringLiteral("[news]");

QString bodyName(NewsListBody body)
{
    switch (body) {
    case NewsListBody::skeleton:
        return QStringLiteral("skeleton");
    case NewsListBody::retry:
        return QStringLiteral("retry");
    case NewsListBody::search:
        return QStringLiteral("search");
    case NewsListBody::empty:
        return QStringLiteral("empty");
    // Leaves the switch instead of returning, so the last return also covers a value that has no
    // case.
    case NewsListBody::feed:
        break;
    }
    return QStringLiteral("feed");
}

} // namespace

NewsListPageController::NewsListPageController(Services services, QObject* parent)
    : QObject(parent)
    , m_s(services)
{
    // First, so every later listener (the page's bindings too) reads what changed.
    connect(this, &NewsListPageController::changed, this, &NewsListPageController::forget);
    // These four go straight on to changed(), so a new cover or another language refreshes the
    // page just as a new frame does.
    connect(&m_s.list, &NewsListController::stateChanged, this, &NewsListPageController::changed);
    connect(&m_s.covers, &NewsCoversService::coversChanged, this, &NewsListPageController::changed);
    connect(&m_s.i18n, &AppI18n::changed, this, &NewsListPageController::changed);
    connect(&m_s.router, &Router::changed, this, &NewsListPageController::changed);
    // Slots run in the order they were connected, so this one comes after forget() and compares
    // keys built from the new state.
    connect(this, &NewsListPageController::changed, this, &NewsListPageController::updateCardKeys);
    // Fills the keys from a list that is already there; otherwise they would stay empty until the
    // next change.
    updateCardKeys();
}

std::optional<NewsListState> NewsListPageController::shown() const
{
    // A null pointer means not worked out yet; a pointer to an empty optional means there is
    // nothing to show, and that answer is remembered too.
    if (!m_shown) {
        m_shown = std::make_shared<const std::optional<NewsListState>>(
            newsShownState(m_s.list, m_s.repository.cachedArticles()));
        // Kept for this turn of the event loop only: the article cache also changes without
        // a word (a fetch writing it while the list loads, an article read elsewhere).
        if (!m_forgetQueued) {
            // Many reads in one turn queue a single forget(). When changed() has called forget()
            // in between, the queued call still comes and drops what was built since, which costs
            // a rebuild and no more.
            m_forgetQueued = true;
            QMetaObject::invokeMethod(
                const_cast<NewsListPageController*>(this), [this]() { forget(); },
                Qt::QueuedConnection);
        }
    }
    return *m_shown;
}

void NewsListPageController::forget() const
{
    // Both go together, because the cards are built from the remembered state and would otherwise
    // show an older list than shown() gives.
    m_shown.reset();
    m_cards.reset();
    m_forgetQueued = false;
}

void NewsListPageController::updateCardKeys()
{
    QStringList keys;
    for (const QVariant& card : cards()) {
        keys << card.toMap().value(QStringLiteral("key")).toString();
    }
    // Compares the keys and their order. A read mark or a new cover changes the cards but not
    // their keys, so cardKeysChanged stays silent then. The new keys are stored before the emit,
    // for listeners that read them at once.
    if (keys != m_cardKeys) {
        m_cardKeys = keys;
        Q_EMIT cardKeysChanged();
    }
}

QString NewsListPageController::body() const
{
    const auto state = shown();
    return bodyName(newsListBody(state, m_s.list.status(), m_searching, m_searchText));
}

bool NewsListPageController::updating() const
{
    const auto state = shown();
    return state && state->updating;
}

QString NewsListPageController::errorMessage() const
{
    const QString message = m_s.list.errorMessage();
    return message.isEmpty() ? m_s.i18n.t(QStringLiteral("common.loadFailed")) : message;
}

QString NewsListPageController::timeText(const std::optional<QDateTime>& at) const
{
    return at ? format::feedTime(at->toMSecsSinceEpoch(), m_s.i18n, m_s.clock.nowMs()) : QString();
}

// An unknown source gives an empty name, and the callers differ: a card falls back to the general
// news title, a search row leaves the name out.
QString NewsListPageController::sourceName(const QString& key) const
{
    const auto feed = newsFeedByKey(key);
    return feed ? m_s.i18n.t(feed->nameKey) : QString();
}

QVariantList NewsListPageController::cards() const
{
    // Building the cards reads shown(), which makes sure a forget() is queued, so they last no
    // longer than the state behind them.
    if (!m_cards) {
        m_cards = makeCards();
    }
    return *m_cards;
}

QVariantList NewsListPageController::makeCards() const
{
    const auto state = shown();
    QVariantList cards;
    if (!state) {
        return cards;
    }
    const auto& covers = m_s.covers.covers();
    for (const NewsFeedGroup& group : state->groups()) {
        // With 8 articles and the usual 3 visible, the card shows 3 and reports 5 hidden; after
        // one expand() 13 are allowed, so it shows all 8 and reports 0.
        const QList<NewsArticle> shown = group.articles.mid(0, state->visibleOf(group.key));
        if (shown.isEmpty()) {
            continue;
        }
        QVariantList articles;
        for (const NewsArticle& a : shown) {
            articles << QVariantMap { { QStringLiteral("id"), a.id },
                { QStringLiteral("title"), a.title }, { QStringLiteral("read"), a.read },
                { QStringLiteral("image"), newsImageOf(a, covers) } };
        }
        const NewsSourceStyle style = NewsSourceStyle::of(group.key);
        const QString name = sourceName(group.key);
        cards << QVariantMap { { QStringLiteral("key"), group.key },
            { QStringLiteral("name"),
                name.isEmpty() ? m_s.i18n.t(QStringLiteral("news.title")) : name },
            { QStringLiteral("color"), style.color }, { QStringLiteral("label"), style.label },
            { QStringLiteral("time"), timeText(group.newest()) },
            { QStringLiteral("hidden"), state->hiddenOf(group) },
            { QStringLiteral("articles"), articles } };
    }
    return cards;
}

QVariantList NewsListPageController::results() const
{
    const auto state = shown();
    QVariantList rows;
    if (!state) {
        return rows;
    }
    const auto t = [this](const QString& key) { return m_s.i18n.t(key); };
    // Searches the whole list, including articles that are folded away on the cards.
    for (const NewsArticle& a : newsSearch(state->result.articles, m_searchText, t)) {
        // Collects just the parts that exist, so a row without a source name or a time has no
        // stray separator.
        QStringList line;
        const QString name = sourceName(a.source);
        if (!name.isEmpty()) {
            line << name;
        }
        const QString time = timeText(a.published);
        if (!time.isEmpty()) {
            line << time;
        }
        rows << QVariantMap { { QStringLiteral("id"), a.id }, { QStringLiteral("title"), a.title },
            { QStringLiteral("read"), a.read },
            { QStringLiteral("line"), line.join(QStringLiteral(" · ")) } };
    }
    return rows;
}

void NewsListPageController::setSearching(bool on)
{
    // Switching off while already off still goes on when text is left, so the text is cleared and
    // the page told. Switching on again does nothing and keeps the text.
    if (m_searching == on && (on || m_searchText.isEmpty())) {
        return;
    }
    m_searching = on;
    if (!on) {
        m_searchText.clear();
    }
    Q_EMIT changed();
}

void NewsListPageController::setSearchText(const QString& text)
{
    if (m_searchText == text) {
        return;
    }
    m_searchText = text;
    Q_EMIT changed();
}

void NewsListPageController::retry()
{
    spawn(m_s.list.refresh(), kTag, QStringLiteral("refresh"));
}

void NewsListPageController::refreshIfStale()
{
    spawn(m_s.list.refreshIfStale(), kTag, QStringLiteral("refreshIfStale"));
}

void NewsListPageController::expand(const QString& key)
{
    // The list signals within this call, so the remembered state is dropped and the look-up queued
    // below reads the larger count.
    m_s.list.expand(key);
    // The card stays: the articles it shows now want their covers too.
    ensureCovers(key);
}

void NewsListPageController::open(const QString& id, bool wide)
{
    // The article page marks it read too; doing it here greys the row even when the article
    // shows in its own window, whose list is not this one.
    spawn(m_s.list.markRead(id), kTag, QStringLiteral("markRead"));
    if (wide) {
        // Uses the same state the rows are built from. An id that is no longer in it still opens
        // the window, with an empty title.
        const auto state = shown();
        const auto article = newsArticleById(state, id);
        const QString title = article ? article->title : QString();
        // Plain: the service's own opening (bound to it inside); it outlives the list.
        spawn(&m_s.windows, m_s.windows.openArticle(id, title, std::nullopt),
            QStringLiteral("[窗口]"), QStringLiteral("开文章窗失败"));
        return;
    }
    // Encoded so that the id stays one query value: "a&b" travels as "a%26b". The encoded form is
    // plain ASCII, so Latin-1 loses nothing.
    m_s.router.push(
        QStringLiteral("/news/detail?id=") + QString::fromLatin1(QUrl::toPercentEncoding(id)));
}

// The key is copied into the queued call because the caller's string may be gone by then. With
// this as its context, the call is dropped if the page is deleted first.
void NewsListPageController::ensureCovers(const QString& key)
{
    // After the frame: a finished look-up redraws the cards, which must not happen while
    // they are being built.
    QMetaObject::invokeMethod(
        this, [this, key] { ensureCoversNow(key); }, Qt::QueuedConnection);
}

void NewsListPageController::ensureCoversNow(const QString& key)
{
    // Read anew when the queued call runs, since the list may have changed or gone since it was
    // asked for.
    const auto state = shown();
    if (!state) {
        return;
    }
    for (const NewsFeedGroup& group : state->groups()) {
        if (group.key == key) {
            // Passes on just the articles the card shows, so folded ones start no look-up until
            // they are unfolded. A key without a group does nothing.
            m_s.covers.ensure(group.articles.mid(0, state->visibleOf(key)));
            return;
        }
    }
}

bool NewsListPageController::canGoBack() const
{
    return m_s.router.canPop();
}

void NewsListPageController::goBack()
{
    m_s.router.pop();
}

} // namespace vt
