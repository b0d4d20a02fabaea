/*
 * Turns QVariant trees, method calls and replies into a tagged binary form and back. A value is
 * one tag byte followed by its payload, and lists and maps hold further tagged values, so
 * Writer::value and Reader::value recurse over the same layout and must change together.
 * MethodCodec makes a fresh Writer or Reader for a message; the Reader's position carries on from
 * one value to the next, so fields must be read in the order they were written. Decoding a
 * non-empty message ends with expectEnd, so it must be consumed to its last byte.
 */
#include "core/channel/method_codec.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vt {

namespace {

// These numbers are the wire format, so changing one breaks peers that use the old value. Reader
// rejects the gaps in between, such as 5, as unknown tags.
enum Tag : quint8 {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kDouble = 6,
    kString = 7,
    kBytes = 8,
    kList = 12,
    kMap = 13,
};

enum Envelope : quint8 { kSuccess = 0, kError = 1 };

class Writer {
public:
    void byte(quint8 b) { m_out.append(char(b)); }
    // Takes seven bits at a time, lowest first, with the high bit set while more follow: 300
    // becomes 0xAC 0x02. Testing after the body makes 0 still write one byte.
    void size(quint64 n)
    {
        // Unsigned LEB128: small sizes take one byte.
        do {
            quint8 b = n & 0x7f;
            n >>= 7;
            if (n) {
                b |= 0x80;
            }
            byte(b);
        } while (n);
    }
    // Copies through memcpy and reverses on big-endian hosts, so the wire is little-endian
    // everywhere: a qint32 of 1 goes out as 01 00 00 00.
    template <typename T> void fixed(T v)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &v, sizeof(T));
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
            std::reverse(raw, raw + sizeof(T));
        }
        m_out.append(raw, sizeof(T));
    }
    void blob(const QByteArray& b)
    {
        size(quint64(b.size()));
        m_out.append(b);
    }
    void value(const QVariant& v, int depth);
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

void Writer::value(const QVariant& v, int depth)
{
    // The top value has depth 0, so depth 64 still passes and 65 throws. Reader applies the same
    // limit, and the check also bounds the recursion.
    if (depth > MethodCodec::kMaxDepth) {
        throw CodecError("nested too deeply");
    }
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Void:
        byte(kNull);
        return;
    case QMetaType::Bool:
        byte(v.toBool() ? kTrue : kFalse);
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        byte(kInt32);
        fixed<qint32>(v.toInt());
        return;
    // UInt goes here because its upper half, such as 3000000000, does not fit in a qint32.
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
        byte(kInt64);
        fixed<qint64>(v.toLongLong());
        return;
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // The wire has no unsigned form: a value above the qint64 maximum would come back
        // negative, so it is refused before a tag is written.
        if (u > qulonglong(std::numeric_limits<qint64>::max())) {
            throw CodecError("unsigned value out of range");
        }
        byte(kInt64);
        fixed<qint64>(qint64(u));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        byte(kDouble);
        fixed<double>(v.toDouble());
        return;
    case QMetaType::QString:
        byte(kString);
        blob(v.toString().toUtf8());
        return;
    case QMetaType::QByteArray:
        byte(kBytes);
        blob(v.toByteArray());
        return;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        const QVariantList list = v.toList();
        byte(kList);
        size(quint64(list.size()));
        for (const QVariant& item : list) {
            value(item, depth + 1);
        }
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        // Converting a hash to a QVariantMap orders its entries by key, so the order on the wire
        // does not depend on hashing.
        const QVariantMap map = v.toMap();
        byte(kMap);
        size(quint64(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            byte(kString);
            blob(it.key().toUtf8());
            value(it.value(), depth + 1);
        }
        return;
    }
    default:
        throw CodecError(QByteArray("no wire form for ") + v.typeName());
    }
}

class Reader {
public:
    // Keeps a pointer into the caller's bytes without owning them, so that array must outlive the
    // Reader and stay unmodified.
    explicit Reader(const QByteArray& in)
        : m_data(in.constData())
        , m_left(in.size())
    {
    }
    [[nodiscard]] bool atEnd() const { return m_left == 0; }
    quint8 byte()
    {
        need(1);
        const quint8 b = quint8(*m_data);
        advance(1);
        return b;
    }
    qsizetype size()
    {
        quint64 n = 0;
        // Five rounds of seven bits cover 35 bits; a fifth byte that still has its high bit set
        // falls out of the loop and throws.
        for (int shift = 0; shift < 35; shift += 7) {
            const quint8 b = byte();
            n |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80)) {
                // No length can exceed what is left of the message.
                if (n > quint64(m_left)) {
                    throw CodecError("length past the end of the message");
                }
                return qsizetype(n);
            }
        }
        throw CodecError("length too long");
    }
    template <typename T> T fixed()
    {
        need(sizeof(T));
        char raw[sizeof(T)];
        std::memcpy(raw, m_data, sizeof(T));
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
            std::reverse(raw, raw + sizeof(T));
        }
        advance(sizeof(T));
        T v;
        std::memcpy(&v, raw, sizeof(T));
        return v;
    }
    QByteArray bytes()
    {
        const qsizetype n = size();
        QByteArray out(m_data, n);
        advance(n);
        return out;
    }
    QString string()
    {
        const QByteArray raw = bytes();
        // Stateless makes a sequence cut off at the end count as an error instead of being held
        // for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decoding is lazy: storing the result in a QString runs it, and only then does hasError
        // mean something.
        QString text = decoder.decode(raw);
        if (decoder.hasError()) {
            throw CodecError("string is not UTF-8");
        }
        return text;
    }
    QVariant value(int depth)
    {
        if (depth > MethodCodec::kMaxDepth) {
            throw CodecError("nested too deeply");
        }
        switch (byte()) {
        case kNull:
            return {};
        case kTrue:
            return true;
        case kFalse:
            return false;
        case kInt32:
            return int(fixed<qint32>());
        case kInt64:
            return qlonglong(fixed<qint64>());
        case kDouble:
            return fixed<double>();
        case kString:
            return string();
        case kBytes:
            return bytes();
        case kList: {
            const qsizetype n = size();
            QVariantList list;
            // size() has already capped n at the bytes left, and an item takes at least one byte,
            // so a wrong count cannot reserve more slots than the message has bytes.
            list.reserve(n);
            for (qsizetype i = 0; i < n; ++i) {
                list.append(value(depth + 1));
            }
            return list;
        }
        case kMap: {
            // Each entry takes at least two bytes, so the count is bounded by size().
            const qsizetype n = size();
            QVariantMap map;
            for (qsizetype i = 0; i < n; ++i) {
                if (byte() != kString) {
                    throw CodecError("map key is not a string");
                }
                // The key is read in its own statement because it precedes the value on the wire.
                // A repeated key keeps the last value.
                QString key = string();
                map.insert(key, value(depth + 1));
            }
            return map;
        }
        default:
            throw CodecError("unknown value tag");
        }
    }
    void expectEnd() const
    {
        if (!atEnd()) {
            throw CodecError("trailing bytes after the message");
        }
    }

private:
    void need(qsizetype n) const
    {
        if (n > m_left) {
            throw CodecError("message cut short");
        }
    }
    void advance(qsizetype n)
    {
        m_data += n;
        m_left -= n;
    }
    const char* m_data;
    qsizetype m_left;
};

} // namespace

MethodResult MethodResult::success(QVariant value)
{
    MethodResult r;
    r.kind = Kind::Success;
    r.value = std::move(value);
    return r;
}

MethodResult MethodResult::error(QString code, QString message, QVariant details)
{
    MethodResult r;
    r.kind = Kind::Error;
    r.code = std::move(code);
    r.message = std::move(message);
    r.details = std::move(details);
    return r;
}

MethodResult MethodResult::notImplemented()
{
    return {};
}

QByteArray MethodCodec::encodeValue(const QVariant& value)
{
    Writer w;
    w.value(value, 0);
    return w.take();
}

QVariant MethodCodec::decodeValue(const QByteArray& bytes)
{
    Reader r(bytes);
    QVariant v = r.value(0);
    r.expectEnd();
    return v;
}

QByteArray MethodCodec::encodeMethodCall(const MethodCall& call)
{
    Writer w;
    w.value(call.method, 0);
    w.value(call.arguments, 0);
    return w.take();
}

MethodCall MethodCodec::decodeMethodCall(const QByteArray& bytes)
{
    Reader r(bytes);
    const QVariant method = r.value(0);
    if (method.typeId() != QMetaType::QString) {
        throw CodecError("method name is not a string");
    }
    MethodCall call { method.toString(), r.value(0) };
    r.expectEnd();
    return call;
}

QByteArray MethodCodec::encodeResult(const MethodResult& result)
{
    Writer w;
    switch (result.kind) {
    // Empty bytes cannot be mistaken for a success, which has at least an envelope byte and a
    // value tag.
    case MethodResult::Kind::NotImplemented:
        return {};
    case MethodResult::Kind::Success:
        w.byte(kSuccess);
        w.value(result.value, 0);
        break;
    case MethodResult::Kind::Error:
        w.byte(kError);
        w.value(result.code, 0);
        // A null message travels as kNull and comes back as a null QString, while an empty but
        // non-null one is written as a string.
        w.value(result.message.isNull() ? QVariant() : QVariant(result.message), 0);
        w.value(result.details, 0);
        break;
    }
    return w.take();
}

MethodResult MethodCodec::decodeResult(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return MethodResult::notImplemented();
    }
    Reader r(bytes);
    const quint8 envelope = r.byte();
    MethodResult result;
    if (envelope == kSuccess) {
        result = MethodResult::success(r.value(0));
    } else if (envelope == kError) {
        // Code and message are read into locals because the evaluation order of call arguments is
        // unspecified; only the details may be read inside the call to error().
        const QVariant code = r.value(0);
        const QVariant message = r.value(0);
        if (code.typeId() != QMetaType::QString
            || (message.isValid() && message.typeId() != QMetaType::QString)) {
            throw CodecError("error reply without a string code");
        }
        result = MethodResult::error(code.toString(), message.toString(), r.value(0));
    } else {
        throw CodecError("unknown reply envelope");
    }
    r.expectEnd();
    return result;
}

} // namespace vt
