/*
 * Turns Qt JSON values into UTF-8 text appended to a caller's buffer. appendAny picks the form by
 * the value's type and hands containers to appendArray and appendObject, which call it again for
 * what they hold, so nested data is written by recursion. Strings and member names both go through
 * appendString, which does the escaping. object and array start a fresh buffer and run the same
 * path. Output is only ever added after what the buffer already holds, so calls can be chained on
 * one buffer.
 */
#include "data/model/compact_json.h"

#include "core/util/utf8.h"

#include <QLocale>
#include <QVariant>

#include <algorithm>
#include <charconv>

namespace vt {

namespace {

// v must be 0 to 15: 9 gives '9' and 10 gives 'a'. The digits are lower case.
char hexDigit(uint v)
{
    return char(v < 10 ? '0' + v : 'a' + v - 10);
}

char* escapeUnit(char* p, char16_t u)
{
    *p++ = '\\';
    *p++ = 'u';
    *p++ = hexDigit((u >> 12) & 0xf);
    *p++ = hexDigit((u >> 8) & 0xf);
    *p++ = hexDigit((u >> 4) & 0xf);
    *p++ = hexDigit(u & 0xf);
    return p;
}

// For QJsonValue and the references that iterators give, which read the value in place.
template <typename V> void appendAny(QByteArray& out, const V& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        // An integer is kept as one and written in full; any other number in its shortest
        // form, and one with no JSON form (infinite, NaN) as null.
        if (const QVariant number = value.toVariant(); number.typeId() == QMetaType::LongLong) {
            // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run
            // out of room. It writes no terminating zero, hence the length taken from end.ptr.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, number.toLongLong());
            out.append(digits, end.ptr - digits);
        } else if (const double d = value.toDouble(); qIsFinite(d)) {
            out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
        } else {
            out.append("null");
        }
        break;
    case QJsonValue::String:
        CompactJson::appendString(out, value.toString());
        break;
    case QJsonValue::Array:
        CompactJson::appendArray(out, value.toArray());
        break;
    case QJsonValue::Object:
        // No skip list is passed on, so members are left out of the outermost object only; one of
        // the same name deeper down is still written.
        CompactJson::appendObject(out, value.toObject());
        break;
    // Undefined has no JSON form either; writing nothing for it would leave a name or a comma
    // without a value.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        break;
    }
}

} // namespace

void CompactJson::appendString(QByteArray& out, const QString& text)
{
    // Room for the worst case (every unit escaped), written through a pointer, then cut back.
    const qsizetype start = out.size();
    // For "ab" this adds 14 bytes: six for each unit and two for the quotes.
    out.resize(start + text.size() * 6 + 2);
    // Taken after the resize, which may move the buffer. The buffer must not be resized again
    // until the loop is done, or p would dangle.
    char* p = out.data() + start;
    *p++ = '"';
    const char16_t* src = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = src + text.size();
    while (src != end) {
        const char16_t u = *src++;
        if (u < 0x80) {
            // Printable ASCII, the common case, is copied as one byte. Only control characters,
            // the quote and the backslash go on to the escapes below.
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                *p++ = char(u);
                continue;
            }
            *p++ = '\\';
            switch (u) {
            case u'"':
                *p++ = '"';
                break;
            case u'\\':
                *p++ = '\\';
                break;
            case 0x8:
                *p++ = 'b';
                break;
            case 0xc:
                *p++ = 'f';
                break;
            case 0xa:
                *p++ = 'n';
                break;
            case 0xd:
                *p++ = 'r';
                break;
            case 0x9:
                *p++ = 't';
                break;
            default:
                p = escapeUnit(p - 1, u);
            }
        } else if (!utf8::putNonAscii(p, u, src, end)) {
            p = escapeUnit(p, u); // a lone half of a pair has no UTF-8 form
        }
    }
    *p++ = '"';
    out.resize(p - out.constData());
}

void CompactJson::appendValue(QByteArray& out, const QJsonValue& value)
{
    appendAny(out, value);
}

void CompactJson::appendArray(QByteArray& out, const QJsonArray& array)
{
    out.append('[');
    bool first = true;
    for (auto it = array.constBegin(); it != array.constEnd(); ++it) {
        if (!first) {
            out.append(',');
        }
        first = false;
        appendAny(out, *it);
    }
    out.append(']');
}

void CompactJson::appendObject(
    QByteArray& out, const QJsonObject& object, std::initializer_list<QLatin1StringView> skip)
{
    out.append('{');
    bool first = true;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        // Tested before the comma is written, so a skipped member leaves no trace: with "a"
        // skipped, {"a":1,"b":2} gives {"b":2}.
        if (std::any_of(
                skip.begin(), skip.end(), [&key](QLatin1StringView name) { return key == name; })) {
            continue;
        }
        if (!first) {
            out.append(',');
        }
        first = false;
        appendString(out, key);
        out.append(':');
        appendAny(out, *it);
    }
    out.append('}');
}

QByteArray CompactJson::object(
    const QJsonObject& object, std::initializer_list<QLatin1StringView> skip)
{
    QByteArray out;
    // A starting capacity, not a limit: the buffer still grows for larger objects.
    out.reserve(256);
    appendObject(out, object, skip);
    return out;
}

QByteArray CompactJson::array(const QJsonArray& array)
{
    QByteArray out;
    out.reserve(64);
    appendArray(out, array);
    return out;
}

} // namespace vt
