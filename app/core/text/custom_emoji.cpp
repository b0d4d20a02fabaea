/*
 * Converts a sticker between JSON and its struct, reading leniently through several possible keys
 * and number forms but writing back one fixed set of keys.
 */
#include "core/text/custom_emoji.h"

#include "core/util/json.h"

namespace vt::text {

namespace {

bool isPresent(const QJsonValue& v)
{
    return !v.isNull() && !v.isUndefined();
}

// The flag from toLongLong decides: "12a", empty text or a value beyond 64 bits gives 0.
qint64 decimalOf(const QJsonValue& v)
{
    bool ok = false;
    const qint64 value = json::asText(v).toLongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

CustomEmoji CustomEmoji::fromJson(const QJsonObject& json)
{
    QJsonValue src = json.value(QStringLiteral("src"));
    // Only a missing or null value moves on to the next key; an empty string counts as present and
    // ends the search.
    if (!isPresent(src)) {
        src = json.value(QStringLiteral("url"));
    }
    if (!isPresent(src)) {
        src = json.value(QStringLiteral("content"));
    }
    return {
        json::asText(src),
        decimalOf(json.value(QStringLiteral("id"))),
        decimalOf(json.value(QStringLiteral("file_id"))),
        json::asText(json.value(QStringLiteral("name"))),
    };
}

QJsonObject CustomEmoji::toJson() const
{
    return {
        { QStringLiteral("src"), src },
        { QStringLiteral("id"), id },
        { QStringLiteral("file_id"), fileId },
        { QStringLiteral("name"), name },
    };
}

} // namespace vt::text
