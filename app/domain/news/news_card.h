#pragma once

#include "data/model/message.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vt {

// An article shared into a chat (a message of type "news").
struct NewsCard {
    QString id;
    QString title;
    // The feed's key.
    QString source;
    QString summary;
    QString image;
    QString link;
    std::optional<QDateTime> published;

    // Each key read as text from `ext`; one that reads empty comes from `fallback`.
    // "published" is ISO 8601; empty or unparsable gives none.
    [[nodiscard]] static NewsCard fromExt(const QJsonObject& ext, const QJsonObject& fallback = {});

    friend bool operator==(const NewsCard&, const NewsCard&) = default;
};

// The card of a message: its "extends" first, its local extra map as the fallback.
[[nodiscard]] NewsCard newsCardOf(const Message& message);

} // namespace vt
