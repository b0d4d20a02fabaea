#pragma once

#include "data/model/news_article.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace vt {

class Message;

// A news article as it is shared: inside a "news" message and in an article window's launch
// argument.
struct NewsCard {
    QString id;
    QString title;
    // The feed's key.
    QString source;
    QString summary;
    QString image;
    QString link;
    std::optional<QDateTime> published;

    // The six texts, plus "published" as ISO-8601 text when there is a time.
    [[nodiscard]] QVariantMap toExt() const;
    // The same keys; a missing or unreadable "published" gives no time.
    [[nodiscard]] static NewsCard fromExt(const QVariantMap& ext);
    // A message's keys, each read as text from `ext`; one that reads empty comes from
    // `fallback`. "published" is ISO 8601; empty or unparsable gives none.
    [[nodiscard]] static NewsCard fromExt(const QJsonObject& ext, const QJsonObject& fallback);

    // The article's fields; the title clipped to 120 and the summary to 200 code units.
    [[nodiscard]] static NewsCard fromArticle(const NewsArticle& article);
    // An article with the card's fields, read: how an article from a chat is shown.
    [[nodiscard]] NewsArticle toArticle() const;
    // The text of the message that carries the card: "[" + t("common.news") + "] " and the
    // title clipped to 60 code units.
    [[nodiscard]] QString content(const std::function<QString(const QString&)>& t) const;

    friend bool operator==(const NewsCard&, const NewsCard&) = default;
};

// The card of a message of type "news": its "extends" first, its local extra map as the
// fallback.
[[nodiscard]] NewsCard newsCardOf(const Message& message);

} // namespace vt
