#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <initializer_list>

// Lenient readers for the backend's loosely typed JSON. None of them throws; each returns
// a usable value whatever the shape of its input. Null and undefined both mean "absent".
namespace vt::json {

[[nodiscard]] QString asText(const QJsonValue& v, const QString& fallback = {});
[[nodiscard]] qint64 asInt(const QJsonValue& v, qint64 fallback = 0);
[[nodiscard]] double asDouble(const QJsonValue& v);
[[nodiscard]] bool asBool(const QJsonValue& v, bool fallback = false);
[[nodiscard]] QJsonObject asMap(const QJsonValue& v);
[[nodiscard]] QJsonArray asList(const QJsonValue& v);

// The value of the first of `keys` that the object holds (null counts as absent); undefined
// when none is there.
[[nodiscard]] QJsonValue firstPresent(
    const QJsonObject& obj, std::initializer_list<QStringView> keys);

// A numeric id travels as a JSON number, any other id as text.
[[nodiscard]] QJsonValue idValue(const QString& text);

// Milliseconds since the epoch from seconds or milliseconds; 0 when unknown.
[[nodiscard]] qint64 toMillis(const QJsonValue& v);

// Strict integer parse used by the readers: optional sign, "0x" for hexadecimal, no blanks.
[[nodiscard]] std::optional<qint64> parseInt(QStringView text);

// Decodes a JSON object from text; anything else (list, scalar, malformed) is nullopt.
[[nodiscard]] std::optional<QJsonObject> decodeObject(const QByteArray& text);
[[nodiscard]] std::optional<QJsonArray> decodeArray(const QByteArray& text);
[[nodiscard]] QByteArray encode(const QJsonObject& obj);
[[nodiscard]] QByteArray encode(const QJsonArray& list);

} // namespace vt::json

namespace vt {
// A random version-4 UUID, lower-case 8-4-4-4-12.
[[nodiscard]] QString uuidV4();
} // namespace vt
