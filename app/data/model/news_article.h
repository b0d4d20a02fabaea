#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace vt {

// One article as the news reader holds it.
struct NewsArticle {
    // Never empty: the item's guid, else its Atom id, else its link.
    QString id;
    // Never empty.
    QString title;
    // The normalised address of the article page; may be empty.
    QString link;
    // The key of the feed it came from.
    QString source;
    // Plain text, at most 1000 code units plus an ellipsis.
    QString summary;
    // A picture the feed itself names; may be empty.
    QString image;
    // Local time.
    std::optional<QDateTime> published;
    // Not stored: set from the read ids whenever articles are handed out.
    bool read = false;

    // The stored form; "image" and "published" only when present.
    [[nodiscard]] QJsonObject toJson() const;
    // Anything but an object, an empty title, or neither id nor link: none. An empty id
    // becomes the link.
    [[nodiscard]] static std::optional<NewsArticle> fromJson(const QJsonValue& value);
    // The same article, read.
    [[nodiscard]] NewsArticle copyWith() const;

    friend bool operator==(const NewsArticle&, const NewsArticle&) = default;
};

// One frame of a fetch.
struct NewsFetchResult {
    QList<NewsArticle> articles;
    // Feeds that answered with nothing usable so far in this fetch.
    QStringList emptyFeeds;
    // Everything comes from the cache (final frame), or the list outlived a failed refresh.
    bool stale = false;

    friend bool operator==(const NewsFetchResult&, const NewsFetchResult&) = default;
};

// The articles of one source, in merged order (newest first).
struct NewsFeedGroup {
    QString key;
    QList<NewsArticle> articles;

    // The time of the first article; none when there is none or it is undated.
    [[nodiscard]] std::optional<QDateTime> newest() const;
};

// Grouped by source in order of first appearance, then latest `newest` first; groups
// without one go last; ties by key.
[[nodiscard]] QList<NewsFeedGroup> groupBySource(const QList<NewsArticle>& articles);

namespace news {

// Longer than `n` code units: the first `n` (one less when that would split a surrogate
// pair), trailing white space removed, then "…". Otherwise unchanged.
[[nodiscard]] QString clip(const QString& text, qsizetype n);

// Local date and time without a zone: yyyy-MM-ddTHH:mm:ss.zzz.
[[nodiscard]] QString isoLocal(const QDateTime& at);
// ISO 8601 text (with or without a zone) as local time; none when it does not parse.
[[nodiscard]] std::optional<QDateTime> parseIso(const QString& text);

} // namespace news

} // namespace vt

// Lists of articles grow by moving their bytes, not by copying each article.
Q_DECLARE_TYPEINFO(vt::NewsArticle, Q_RELOCATABLE_TYPE);
