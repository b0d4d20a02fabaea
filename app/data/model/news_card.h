#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vt {

// A news article as it is shared: inside a "news" message and in an article window's launch
// argument.
struct NewsCard {
    QString id;
    QString title;
    QString source;
    QString summary;
    QString image;
    QString link;
    std::optional<QDateTime> published;

    // The six texts, plus "published" as ISO-8601 text when there is a time.
    [[nodiscard]] QVariantMap toExt() const;
    // The same keys; a missing or unreadable "published" gives no time.
    [[nodiscard]] static NewsCard fromExt(const QVariantMap& ext);

    friend bool operator==(const NewsCard&, const NewsCard&) = default;
};

} // namespace vt
