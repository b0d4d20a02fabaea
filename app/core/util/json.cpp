/*
 * Turns loosely typed JSON values into C++ ones, falling back instead of failing. Whole numbers go
 * through readInteger(), which takes integers as they are, truncates fractions and hands text to
 * parseInt(); asInt() and toMillis() build on it, while idValue() calls parseInt() directly. The
 * decode functions report bad input as nullopt, and encode() writes compact text.
 */
#include "core/util/json.h"

#include <QJsonDocument>
#include <QUuid>
#include <QVariant>

#include <cmath>
#include <limits>

namespace vt::json {

namespace {

bool isAbsent(const QJsonValue& v)
{
    return v.isNull() || v.isUndefined();
}

// Qt keeps integers that fit as 64-bit integers; a number with a fraction or exponent
// is a double.
bool isInteger(const QJsonValue& v)
{
    return v.isDouble() && v.toVariant().typeId() == QMetaType::LongLong;
}

std::optional<qint64> truncate(double d)
{
    // NaN would pass both range tests below, since its comparisons are false, and reach the cast.
    if (!std::isfinite(d)) {
        return std::nullopt;
    }
    // Rounds towards zero: 12.7 gives 12 and -0.9 gives 0.
    const double t = std::trunc(d);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<qint64>(t);
}

std::optional<qint64> readInteger(const QJsonValue& v, bool trimText)
{
    if (isInteger(v)) {
        return v.toInteger();
    }
    if (v.isDouble()) {
        return truncate(v.toDouble());
    }
    if (v.isString()) {
        const QString s = v.toString();
        return parseInt(trimText ? QStringView(s).trimmed() : QStringView(s));
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> parseInt(QStringView text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool negative = false;
    // Only one sign is taken off, so a second one fails as a digit. The sign comes before the
    // prefix: -0x10 gives -16.
    if (text.front() == u'+' || text.front() == u'-') {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    // Needs something after the prefix: a bare 0x stays decimal and fails at the x.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Accumulate as unsigned so that the most negative value still parses.
    quint64 value = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (QChar ch : text) {
        int digit = -1;
        const char16_t c = ch.unicode();
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = 10 + (c - u'a');
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            digit = 10 + (c - u'A');
        }
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        // Tests before multiplying, as the product could wrap. For 9223372036854775808 the last
        // step compares 922337203685477580 with (limit - 8) / 10 = 922337203685477579 and refuses;
        // with a minus sign the limit is one higher, the quotient is 922337203685477580 and the
        // number parses.
        if (value > (limit - quint64(digit)) / quint64(base)) {
            return std::nullopt;
        }
        value = value * quint64(base) + quint64(digit);
    }
    if (negative) {
        // The magnitude 2^63 has no positive qint64 to negate, so the minimum is returned
        // directly.
        return value == quint64(std::numeric_limits<qint64>::max()) + 1
            ? std::numeric_limits<qint64>::min()
            : -static_cast<qint64>(value);
    }
    return static_cast<qint64>(value);
}

QString asText(const QJsonValue& v, const QString& fallback)
{
    QString text;
    if (isAbsent(v)) {
        return fallback;
    }
    if (v.isString()) {
        text = v.toString();
    } else if (v.isBool()) {
        text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    } else if (isInteger(v)) {
        text = QString::number(v.toInteger());
    } else if (v.isDouble()) {
        text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    } else if (v.isObject()) {
        text = QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    } else if (v.isArray()) {
        text = QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    }
    // Empty text counts as absent here, so an empty JSON string gives the fallback as well.
    return text.isEmpty() ? fallback : text;
}

qint64 asInt(const QJsonValue& v, qint64 fallback)
{
    // readInteger() does not handle booleans; without this, true would give the fallback.
    if (v.isBool()) {
        return v.toBool() ? 1 : 0;
    }
    return readInteger(v, true).value_or(fallback);
}

double asDouble(const QJsonValue& v)
{
    if (isInteger(v)) {
        return static_cast<double>(v.toInteger());
    }
    if (v.isDouble()) {
        return v.toDouble();
    }
    if (v.isBool()) {
        return v.toBool() ? 1.0 : 0.0;
    }
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        // Text that does not parse gives 0.0, which a caller cannot tell from a real zero.
        return ok ? d : 0.0;
    }
    return 0.0;
}

bool asBool(const QJsonValue& v, bool fallback)
{
    if (isAbsent(v)) {
        return fallback;
    }
    if (v.isBool()) {
        return v.toBool();
    }
    if (v.isDouble()) {
        return v.toDouble() != 0.0;
    }
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        if (s == u"1" || s == u"true") {
            return true;
        }
        // Blank text means false whatever the fallback. Other text, even "2", gets the fallback,
        // although the JSON number 2 is true.
        if (s.isEmpty() || s == u"0" || s == u"false") {
            return false;
        }
        return fallback;
    }
    return fallback;
}

QJsonObject asMap(const QJsonValue& v)
{
    return v.isObject() ? v.toObject() : QJsonObject {};
}

QJsonArray asList(const QJsonValue& v)
{
    return v.isArray() ? v.toArray() : QJsonArray {};
}

QJsonValue firstPresent(const QJsonObject& obj, std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys) {
        // A false, 0 or empty string counts as present and ends the search; a missing key reads as
        // undefined and is skipped like null.
        if (const QJsonValue v = obj.value(key); !isAbsent(v)) {
            return v;
        }
    }
    return QJsonValue(QJsonValue::Undefined);
}

QJsonValue idValue(const QString& text)
{
    // The number drops the spelling: 007 becomes 7 and 0x1F becomes 31, while text with blanks or
    // beyond 64 bits stays text.
    if (auto n = parseInt(text)) {
        return QJsonValue(*n);
    }
    return QJsonValue(text);
}

qint64 toMillis(const QJsonValue& v)
{
    const auto n = readInteger(v, true);
    if (!n || *n <= 0) {
        return 0;
    }
    constexpr qint64 kMillisThreshold = 89999999999LL;
    // Values up to the threshold are taken as seconds: 1700000000 becomes 1700000000000, while
    // 1700000000000 is returned unchanged. The threshold also keeps the product far below the
    // qint64 limit.
    if (*n > kMillisThreshold) {
        return *n;
    }
    return *n * 1000;
}

std::optional<QJsonObject> decodeObject(const QByteArray& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError err {};
    const auto doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object();
}

std::optional<QJsonArray> decodeArray(const QByteArray& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError err {};
    const auto doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) {
        return std::nullopt;
    }
    return doc.array();
}

QByteArray encode(const QJsonObject& obj)
{
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

QByteArray encode(const QJsonArray& list)
{
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

} // namespace vt::json

namespace vt {

QString uuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace vt
