/*
 * Holds the fixed table of news sources and answers lookups on it by key, position and address.
 * The key list in newsFeeds() drives everything: the other functions walk it, so its order is also
 * the order newsFeedOrder() reports. A new source needs its key there and, to have a default
 * address, an entry in newsFeedUrls().
 */
#include "data/news/news_feed.h"

#include "core/config/settings.h"

namespace vt {

const QList<NewsFeed>& newsFeeds()
{
    // Built once, on the first call; later calls return the same list, so the reference stays
    // usable between calls.
    static const QList<NewsFeed> feeds = [] {
        QList<NewsFeed> list;
        for (const char* key : { "ithome", "sspai", "ifanr", "geekpark", "tmtpost", "jiemian",
                 "solidot", "cnbeta", "qbitai", "infoq", "appinn", "corvane" }) {
            const QString k = QString::fromLatin1(key);
            // Cover lookup is on for each source but "corvane".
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

int newsFeedOrder(const QString& key)
{
    const QList<NewsFeed>& feeds = newsFeeds();
    for (qsizetype i = 0; i < feeds.size(); ++i) {
        if (feeds[i].key == key) {
            return int(i);
        }
    }
    // One past the last index, so unknown keys sort after "corvane" (11); never index the list
    // with it unchecked.
    return int(feeds.size());
}

QHash<QString, QString> newsFeedUrls()
{
    // The sources' own public feeds. The last source publishes none known to this build: it
    // stays unset (a feed that delivers nothing) until its setting names one.
    static const QHash<QString, QString> defaults {
        { QStringLiteral("ithome"), QStringLiteral("https://www.ithome.com/rss/") },
        { QStringLiteral("sspai"), QStringLiteral("https://sspai.com/feed") },
        { QStringLiteral("ifanr"), QStringLiteral("https://www.ifanr.com/feed") },
        { QStringLiteral("geekpark"), QStringLiteral("https://www.geekpark.net/rss") },
        { QStringLiteral("tmtpost"), QStringLiteral("https://www.tmtpost.com/rss.xml") },
        { QStringLiteral("jiemian"), QStringLiteral("https://www.jiemian.com/lists/4.xml") },
        { QStringLiteral("solidot"), QStringLiteral("https://www.solidot.org/index.rss") },
        { QStringLiteral("cnbeta"), QStringLiteral("https://www.cnbeta.com.tw/backend.php") },
        { QStringLiteral("qbitai"), QStringLiteral("https://www.qbitai.com/feed") },
        { QStringLiteral("infoq"), QStringLiteral("https://www.infoq.cn/feed") },
        { QStringLiteral("appinn"), QStringLiteral("https://www.appinn.com/feed/") },
        { QStringLiteral("corvane"), QString() },
    };
    QHash<QString, QString> urls;
    for (const NewsFeed& feed : newsFeeds()) {
        // Kept in a local because constData() points into it: "ithome" gives
        // VANTORELL_NEWS_FEED_ITHOME.
        const QByteArray name = "VANTORELL_NEWS_FEED_" + feed.key.toUpper().toLatin1();
        // Each key gets an entry, even when its address is empty, so test the value, not the key's
        // presence.
        urls.insert(feed.key, setting(name.constData(), defaults.value(feed.key)).trimmed());
    }
    return urls;
}

} // namespace vt
