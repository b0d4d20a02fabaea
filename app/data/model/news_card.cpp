/*
 * Moves an article through its shared form: fromArticle shortens it into a card, toExt writes the
 * card as a map, and the two fromExt overloads read one back. The map overload takes real strings
 * only, while the JSON overload reads through json::asText and may fill gaps from a second object.
 * toArticle does not restore clipped text, so the article it returns holds the card's short title
 * and summary.
 */
#include "data/model/news_card.h"

#include "core/util/json.h"
#include "data/model/message.h"

namespace vt {

namespace {

QString cardTextOf(const QVariantMap& ext, const QString& key)
{
    // A value of another type, such as a number, counts as missing and is not converted to text.
    const QVariant v = ext.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

QVariantMap NewsCard::toExt() const
{
    QVariantMap ext { { QStringLiteral("id"), id }, { QStringLiteral("title"), title },
        { QStringLiteral("source"), source }, { QStringLiteral("summary"), summary },
        { QStringLiteral("image"), image }, { QStringLiteral("link"), link } };
    if (published) {
        ext.insert(QStringLiteral("published"), published->toString(Qt::ISODateWithMs));
    }
    return ext;
}

NewsCard NewsCard::fromExt(const QVariantMap& ext)
{
    NewsCard card;
    card.id = cardTextOf(ext, QStringLiteral("id"));
    card.title = cardTextOf(ext, QStringLiteral("title"));
    card.source = cardTextOf(ext, QStringLiteral("source"));
    card.summary = cardTextOf(ext, QStringLiteral("summary"));
    card.image = cardTextOf(ext, QStringLiteral("image"));
    card.link = cardTextOf(ext, QStringLiteral("link"));
    // Empty text parses to an invalid date, so an absent key needs no check of its own.
    const QDateTime when
        = QDateTime::fromString(cardTextOf(ext, QStringLiteral("published")), Qt::ISODateWithMs);
    if (when.isValid()) {
        card.published = when;
    }
    return card;
}

NewsCard NewsCard::fromExt(const QJsonObject& ext, const QJsonObject& fallback)
{
    const auto read = [&](const char* key) {
        // The choice is made per key, so one card can take its title from ext and its image from
        // fallback.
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
        // The fallback was consulted only for an empty value; a time in ext that does not parse
        // leaves the card undated.
        const QDateTime at = QDateTime::fromString(published, Qt::ISODateWithMs);
        if (at.isValid()) {
            card.published = at;
        }
    }
    return card;
}

NewsCard NewsCard::fromArticle(const NewsArticle& article)
{
    NewsCard card;
    card.id = article.id;
    // The limits count UTF-16 units before the ellipsis, so a clipped title has at most 121 units
    // and a clipped summary at most 201.
    card.title = news::clip(article.title, 120);
    card.source = article.source;
    card.summary = news::clip(article.summary, 200);
    card.image = article.image;
    card.link = article.link;
    card.published = article.published;
    return card;
}

NewsArticle NewsCard::toArticle() const
{
    NewsArticle a;
    a.id = id;
    a.title = title;
    a.link = link;
    a.source = source;
    a.summary = summary;
    a.image = image;
    a.published = published;
    a.read = true;
    return a;
}

// Here t receives the key "common.news" and supplies the word put in brackets. The title is
// clipped again, to 60 units plus the ellipsis.
QString NewsCard::content(const std::function<QString(const QString&)>& t) const
{
    return QStringLiteral("[") + t(QStringLiteral("common.news")) + QStringLiteral("] ")
        + news::clip(title, 60);
}

NewsCard newsCardOf(const Message& message)
{
    return NewsCard::fromExt(message.ext(), message.extra());
}

} // namespace vt
