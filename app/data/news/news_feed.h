#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vt {

// One built-in news feed. Its document address is a build setting read by the reader.
struct NewsFeed {
    QString key;
    // "news.source.<key>"
    QString nameKey;
    // Whether its article pages may be fetched for a cover picture.
    bool coverLookup = true;
};

// The built-in feeds, in their fixed order.
[[nodiscard]] const QList<NewsFeed>& newsFeeds();
// The feed of `key` (compared exactly), or none.
[[nodiscard]] std::optional<NewsFeed> newsFeedByKey(const QString& key);
// The position of `key` in the built-in list; a key not in it counts as 12.
[[nodiscard]] int newsFeedOrder(const QString& key);

// The feed addresses by key: the setting VANTORELL_NEWS_FEED_<KEY> (the key in capitals),
// else the build's value, the source's public feed address.
[[nodiscard]] QHash<QString, QString> newsFeedUrls();

} // namespace vt
