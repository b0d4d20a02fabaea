/*
 * Builds an article card from a message's two JSON maps, settling each field on its own, so one
 * card can mix values from both.
 */
#include "domain/news/news_card.h"

#include "core/util/json.h"

namespace vt {

NewsCard NewsCard::fromExt(const QJsonObject& ext, const QJsonObject& fallback)
{
    const auto read = [&](const char* key) {
        const QString own = json::asText(ext.value(QLatin1String(key)));
        return own.isEmpty() ? json::asText(fallback.value(QLatin1String(key))) : own;
    };
    NewsCard card;
    card.id = read("id");
    card.title = read("title");
    card.source = read("source");
    card.summary = read("summary");
    card.image = read("image");
    card.link = read("link");
    const QString published = read("published");
    if (!published.isEmpty()) {
        // A date that fails to parse leaves the field unset. The fallback's date is not tried
        // then, because the text in ext was not empty.
        const QDateTime at = QDateTime::fromString(published, Qt::ISODateWithMs);
        if (at.isValid()) {
            card.published = at;
        }
    }
    return card;
}

NewsCard newsCardOf(const Message& message)
{
    return NewsCard::fromExt(message.ext(), message.extra());
}

} // namespace vt
