#include "data/model/news_card.h"

#include "core/util/json.h"
#include "data/model/message.h"

namespace vt {

namespace {

QString textOf(const QVariantMap& ext, const QString& key)
{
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
    card.id = textOf(ext, QStringLiteral("id"));
    card.title = textOf(ext, QStringLiteral("title"));
    card.source = textOf(ext, QStringLiteral("source"));
    card.summary = textOf(ext, QStringLiteral("summary"));
    card.image = textOf(ext, QStringLiteral("image"));
    card.link = textOf(ext, QStringLiteral("link"));
    const QDateTime when
        = QDateTime::fromString(textOf(ext, QStringLiteral("published")), Qt::ISODateWithMs);
    if (when.isValid()) {
        card.published = when;
    }
    return card;
}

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
