#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>

#include <initializer_list>

namespace vt {

// Writes JSON as UTF-8 in exactly the bytes QJsonDocument's compact form gives (same member
// order, escapes and number forms), straight into one buffer: no document, no copy of the
// object to leave members out, no UTF-16 round trip. Stored columns rely on the bytes being
// the same.
class CompactJson {
public:
    // The object without the members named in `skip`.
    static void appendObject(QByteArray& out, const QJsonObject& object,
        std::initializer_list<QLatin1StringView> skip = {});
    static void appendArray(QByteArray& out, const QJsonArray& array);
    static void appendValue(QByteArray& out, const QJsonValue& value);
    static void appendString(QByteArray& out, const QString& text);

    [[nodiscard]] static QByteArray object(
        const QJsonObject& object, std::initializer_list<QLatin1StringView> skip = {});
    [[nodiscard]] static QByteArray array(const QJsonArray& array);
};

} // namespace vt
