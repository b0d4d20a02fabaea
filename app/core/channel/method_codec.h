#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace vt {

// A message that cannot be read: truncated, trailing bytes, an unknown tag, bad UTF-8,
// a non-string map key or nesting past the limit.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall {
    QString method;
    QVariant arguments;
};

// What a handler answers: a value, an error with code, message and details, or nothing
// (the method is not implemented here).
struct MethodResult {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString code;
    QString message;
    QVariant details;

    static MethodResult success(QVariant value = {});
    static MethodResult error(QString code, QString message = {}, QVariant details = {});
    static MethodResult notImplemented();
};

// The standard method codec shared by the host and every engine. Values are null (an invalid
// QVariant), bool, int32 (int), int64 (qlonglong), double, string (UTF-8 on the wire), bytes
// (QByteArray), list (QVariantList) and map with string keys (QVariantMap). Decoding checks every
// length against the bytes left, so hostile input ends in CodecError, never a crash.
class MethodCodec {
public:
    static constexpr int kMaxDepth = 64;

    [[nodiscard]] static QByteArray encodeValue(const QVariant& value);
    [[nodiscard]] static QVariant decodeValue(const QByteArray& bytes);

    [[nodiscard]] static QByteArray encodeMethodCall(const MethodCall& call);
    [[nodiscard]] static MethodCall decodeMethodCall(const QByteArray& bytes);

    // A not-implemented reply is the empty message.
    [[nodiscard]] static QByteArray encodeResult(const MethodResult& result);
    [[nodiscard]] static MethodResult decodeResult(const QByteArray& bytes);
};

} // namespace vt
