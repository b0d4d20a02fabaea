/*
 * Decides what the news list page draws. newsShownState chooses between the controller's data and
 * the cached articles, newsListBody turns such a state, the fetch status and the search text into
 * one body, and newsSearch filters the articles. The functions change nothing they are given; the
 * one thing kept between calls is the constant table of source styles.
 */
#include "features/news/news_list_view.h"

#include "data/news/news_feed.h"

#include <QHash>

namespace vt {

NewsSourceStyle NewsSourceStyle::of(const QString& key)
{
    // Built on the first call and shared by later ones.
    static const QHash<QString, NewsSourceStyle> styles {
        { QStringLiteral("ithome"), { QColor(0xD7, 0x31, 0x2C), QStringLiteral("IT") } },
        { QStringLiteral("sspai"), { QColor(0xB0, 0x1C, 0x25), QStringLiteral("派") } },
        { QStringLiteral("ifanr"), { QColor(0x1E, 0x7F, 0xE0), QStringLiteral("爱") } },
        { QStringLiteral("geekpark"), { QColor(0x00, 0x83, 0x8F), QStringLiteral("极") } },
        { QStringLiteral("tmtpost"), { QColor(0x45, 0x5A, 0x64), QStringLiteral("钛") } },
        { QStringLiteral("jiemian"), { QColor(0x17, 0x51, 0xA0), QStringLiteral("界") } },
        { QStringLiteral("solidot"), { QColor(0x2E, 0x7D, 0x46), QStringLiteral("S") } },
        { QStringLiteral("cnbeta"), { QColor(0x26, 0x32, 0x38), QStringLiteral("CB") } },
        { QStringLiteral("qbitai"), { QColor(0x6A, 0x3D, 0xE8), QStringLiteral("量") } },
        { QStringLiteral("infoq"), { QColor(0x0E, 0x7C, 0x7B), QStringLiteral("IQ") } },
        { QStringLiteral("appinn"), { QColor(0xE8, 0x73, 0x0C), QStringLiteral("小") } },
        { QStringLiteral("corvane"), { QColor(0xB4, 0x88, 0x1F), QStringLiteral("C") } },
    };
    return styles.value(key, { QColor(0x07, 0xC1, 0x60), QStringLiteral("N") });
}

std::optional<NewsListState> newsShownState(
    const NewsListController& controller, const QList<NewsArticle>& cached)
{
    // Fetched data wins over the cache even when its list is empty, so old articles don't hide an
    // empty answer.
    if (controller.status() == NewsListController::Status::Ready && controller.data()) {
        return controller.data();
    }
    // None rather than an empty list: newsListBody then gives the skeleton or retry body, not the
    // empty one.
    if (cached.isEmpty()) {
        return std::nullopt;
    }
    NewsListState state;
    state.result = NewsFetchResult { cached, {}, true };
    // After a failed fetch this is false, and the cached articles stay on show.
    state.updating = controller.status() == NewsListController::Status::Loading;
    return state;
}

NewsListBody newsListBody(const std::optional<NewsListState>& state,
    NewsListController::Status status, bool searching, const QString& searchText)
{
    // Comes before the search test, so text typed before there is a list still leaves the skeleton
    // or retry body.
    if (!state) {
        return status == NewsListController::Status::Failed ? NewsListBody::retry
                                                            : NewsListBody::skeleton;
    }
    // Text of blanks alone counts as no search and keeps the feed.
    if (searching && !searchText.trimmed().isEmpty()) {
        return NewsListBody::search;
    }
    return state->result.articles.isEmpty() ? NewsListBody::empty : NewsListBody::feed;
}

QList<NewsArticle> newsSearch(const QList<NewsArticle>& articles, const QString& text,
    const std::function<QString(const QString&)>& t)
{
    const QString needle = text.trimmed().toLower();
    if (needle.isEmpty()) {
        return {};
    }
    // Remembers the answer for each source, so its name is looked up and translated once per
    // search, not once per article.
    QHash<QString, bool> sourceMatches;
    QList<NewsArticle> out;
    for (const NewsArticle& a : articles) {
        auto it = sourceMatches.constFind(a.source);
        if (it == sourceMatches.constEnd()) {
            const std::optional<NewsFeed> feed = newsFeedByKey(a.source);
            // A key with no feed stops at the first test, before the feed is read; its articles
            // can then match by title only.
            it = sourceMatches.insert(
                a.source, feed && t(feed->nameKey).toLower().contains(needle));
        }
        if (*it || a.title.toLower().contains(needle)) {
            out.append(a);
        }
    }
    return out;
}

} // namespace vt
