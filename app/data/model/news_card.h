#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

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

    friend bool operator==(const NewsCard&, const NewsCard&) = default;
};

// The card of a message of type "news": its "extends" first, its local extra map as the
// fallback.
[[nodiscard]] NewsCard newsCardOf(const Message& message);

} // namespace vt
