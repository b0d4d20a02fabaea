/*
 * Holds the fixed list of news feeds and finds one by its key.
 */
#include "domain/news/news_feed.h"

namespace vt {

const QList<NewsFeed>& newsFeeds()
{
    // Built on the first call and shared afterwards, so callers may keep the returned reference.
    static const QList<NewsFeed> feeds = [] {
        QList<NewsFeed> list;
        for (const char* key : { "ithome", "sspai", "ifanr", "geekpark", "tmtpost", "jiemian",
                 "solidot", "cnbeta", "qbitai", "infoq", "appinn", "corvane" }) {
            const QString k = QString::fromLatin1(key);
            // The third value is false only for the last key in the list.
            list.append({ k, QStringLiteral("news.source.") + k, k != u"corvane" });
        }
        return list;
    }();
    return feeds;
}

std::optional<NewsFeed> newsFeedByKey(const QString& key)
{
    for (const NewsFeed& feed : newsFeeds()) {
        if (feed.key == key) {
            return feed;
        }
    }
    return std::nullopt;
}

} // namespace vt
