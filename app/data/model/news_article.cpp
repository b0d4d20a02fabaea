/*
 * Converts news articles to and from their stored JSON, shortens text and groups articles by
 * source. Times leave through isoLocal and return through parseIso, so the stored form is local
 * time without an offset. The read flag is not written, so a loaded article starts unread.
 * Grouping expects its input newest first, because a group's time is simply that of its first
 * article.
 */
#include "data/model/news_article.h"

#include "core/util/json.h"

#include <algorithm>

namespace vt {

namespace news {

QString clip(const QString& text, qsizetype n)
{
    if (text.size() <= n) {
        return text;
    }
    // The text is longer than n here, so index cut exists when the pair test reads it, and cut > 0
    // guards the index before it.
    qsizetype cut = n;
    // Never leave half of a surrogate pair behind.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) {
        --cut;
    }
    QString head = text.left(cut);
    // With n = 3, "ab cd" is cut to "ab ", loses the space and becomes "ab…". The ellipsis comes
    // on top of n, so a result can have n + 1 units.
    while (!head.isEmpty() && head.back().isSpace()) {
        head.chop(1);
    }
    return head + QChar(0x2026);
}

QString isoLocal(const QDateTime& at)
{
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseIso(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QDateTime at = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!at.isValid()) {
        return std::nullopt;
    }
    // Text with an offset is converted; text without one was already read as local time and stays
    // the same.
    return at.toLocalTime();
}

} // namespace news

QJsonObject NewsArticle::toJson() const
{
    QJsonObject out { { QStringLiteral("id"), id }, { QStringLiteral("title"), title },
        { QStringLiteral("link"), link }, { QStringLiteral("source"), source },
        { QStringLiteral("summary"), summary } };
    if (!image.isEmpty()) {
        out.insert(QStringLiteral("image"), image);
    }
    if (published) {
        out.insert(QStringLiteral("published"), news::isoLocal(*published));
    }
    return out;
}

std::optional<NewsArticle> NewsArticle::fromJson(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    NewsArticle a;
    a.id = json::asText(o.value(u"id"));
    a.title = json::asText(o.value(u"title"));
    a.link = json::asText(o.value(u"link"));
    a.source = json::asText(o.value(u"source"));
    a.summary = json::asText(o.value(u"summary"));
    a.image = json::asText(o.value(u"image"));
    a.published = news::parseIso(json::asText(o.value(u"published")));
    // Must run before the id is filled from the link, while an empty id still shows that the link
    // has to serve.
    if (a.title.isEmpty() || (a.id.isEmpty() && a.link.isEmpty())) {
        return std::nullopt;
    }
    if (a.id.isEmpty()) {
        a.id = a.link;
    }
    return a;
}

NewsArticle NewsArticle::copyWith() const
{
    NewsArticle copy = *this;
    copy.read = true;
    return copy;
}

std::optional<QDateTime> NewsFeedGroup::newest() const
{
    if (articles.isEmpty()) {
        return std::nullopt;
    }
    return articles.first().published;
}

QList<NewsFeedGroup> groupBySource(const QList<NewsArticle>& articles)
{
    QList<NewsFeedGroup> groups;
    for (const NewsArticle& a : articles) {
        auto it = std::find_if(groups.begin(), groups.end(),
            [&](const NewsFeedGroup& g) { return g.key == a.source; });
        if (it == groups.end()) {
            groups.append(NewsFeedGroup { a.source, { a } });
        } else {
            it->articles.append(a);
        }
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& x, const auto& y) {
        const auto a = x.newest();
        const auto b = y.newest();
        // Equal times, like two undated groups, fall through to the key. Keys are unique among
        // groups, so the order is fully determined.
        if (a && b && *a != *b) {
            return *a > *b;
        }
        if (a.has_value() != b.has_value()) {
            return a.has_value();
        }
        return x.key < y.key;
    });
    return groups;
}

} // namespace vt
