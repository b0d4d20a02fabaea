/*
 * Checks the binary codec for method calls by encoding values and decoding them again, and by
 * feeding it damaged bytes. Plain values, calls and results each have their own encode and decode
 * pair. Damaged input must raise CodecError and never yield a partial value. The data slots supply
 * rows to the test slots of the same base name.
 */
#include "test_method_codec.h"

#include "core/channel/method_codec.h"

#include <QTest>

#include <limits>

using vt::CodecError;
using vt::MethodCall;
using vt::MethodCodec;
using vt::MethodResult;

void TestMethodCodec::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("null") << QVariant();
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("int32 min") << QVariant(std::numeric_limits<int>::min());
    QTest::newRow("int32 max") << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("int64 min") << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("int64 max") << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("double") << QVariant(215.5);
    QTest::newRow("double tiny negative") << QVariant(-1.0e-300);
    QTest::newRow("empty string") << QVariant(QString(""));
    QTest::newRow("non-ASCII string") << QVariant(QStringLiteral("打开 Vantorell ✕ 😀 é"));
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    QTest::newRow("bytes with zeros") << QVariant(QByteArray("\0\x01\xff", 3));
    QTest::newRow("empty list") << QVariant(QVariantList());
    QTest::newRow("empty map") << QVariant(QVariantMap());
    // Mixes both integer widths, a null inside a list, a non-ASCII key and an empty key, so nested
    // values are held to the same rules as top-level ones.
    QTest::newRow("nested") << QVariant(
        QVariantMap { { QStringLiteral("list"),
                          QVariantList { 1, qlonglong(1) << 40, 2.5, QString("ü"),
                              QVariantList { QVariant(), true } } },
            { QStringLiteral("map"), QVariantMap { { QStringLiteral("键"), QByteArray("raw") } } },
            { QString(), QVariant() } });
    // A string long enough that its length takes more than one byte.
    QTest::newRow("long string") << QVariant(QString(70000, QChar(u'文')));
}

void TestMethodCodec::roundTrip()
{
    QFETCH(QVariant, value);
    const QVariant back = MethodCodec::decodeValue(MethodCodec::encodeValue(value));
    // Compared separately because QVariant treats equal numbers of different types as equal, so a
    // 32-bit integer returned as a 64-bit one would pass the next check.
    QCOMPARE(back.typeId(), value.typeId());
    QCOMPARE(back, value);
}

void TestMethodCodec::keepsIntegerWidths()
{
    // A 32-bit integer stays 32-bit and a small 64-bit one stays 64-bit, so handlers that tell
    // them apart still can.
    QCOMPARE(
        MethodCodec::decodeValue(MethodCodec::encodeValue(QVariant(7))).typeId(), QMetaType::Int);
    QCOMPARE(MethodCodec::decodeValue(MethodCodec::encodeValue(QVariant(qlonglong(7)))).typeId(),
        QMetaType::LongLong);
    // A string list travels as a list of strings.
    QCOMPARE(MethodCodec::decodeValue(MethodCodec::encodeValue(QStringList { "a", "b" })),
        QVariant(QVariantList { "a", "b" }));
}

// A call carries a name and arguments. A result is a success with a value, an error with code,
// message and details, or "not implemented", which is encoded as no bytes at all and is read back
// from empty input.
void TestMethodCodec::envelopes()
{
    const MethodCall call { QStringLiteral("update"),
        QVariantMap { { QStringLiteral("title"), QStringLiteral("歌") } } };
    const MethodCall back = MethodCodec::decodeMethodCall(MethodCodec::encodeMethodCall(call));
    QCOMPARE(back.method, call.method);
    QCOMPARE(back.arguments, call.arguments);

    const MethodResult ok
        = MethodCodec::decodeResult(MethodCodec::encodeResult(MethodResult::success(true)));
    QCOMPARE(int(ok.kind), int(MethodResult::Kind::Success));
    QCOMPARE(ok.value, QVariant(true));

    const MethodResult error
        = MethodCodec::decodeResult(MethodCodec::encodeResult(MethodResult::error(
            QStringLiteral("bad_args"), QStringLiteral("需要一个 {w,h}"), QVariantList { 1 })));
    QCOMPARE(int(error.kind), int(MethodResult::Kind::Error));
    QCOMPARE(error.code, QStringLiteral("bad_args"));
    QCOMPARE(error.message, QStringLiteral("需要一个 {w,h}"));
    QCOMPARE(error.details, QVariant(QVariantList { 1 }));

    QVERIFY(MethodCodec::encodeResult(MethodResult::notImplemented()).isEmpty());
    QCOMPARE(int(MethodCodec::decodeResult({}).kind), int(MethodResult::Kind::NotImplemented));
}

// Rows cover lengths and counts that exceed the data, broken text, a wrong key type, leftover
// bytes and excessive nesting. The byte literals carry explicit sizes, since several contain
// zeros.
void TestMethodCodec::malformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("asCall");
    const QByteArray call
        = MethodCodec::encodeMethodCall({ QStringLiteral("m"), QVariantList { 1, 2 } });
    QTest::newRow("empty value") << QByteArray() << false;
    QTest::newRow("unknown tag") << QByteArray("\x63", 1) << false;
    QTest::newRow("int64 cut short") << QByteArray("\x04\x01\x02", 3) << false;
    // The string claims five bytes and only two follow.
    QTest::newRow("string past the end") << QByteArray("\x07\x05"
                                                       "ab",
        4) << false;
    QTest::newRow("endless length") << QByteArray("\x07\xff\xff\xff\xff\xff\xff", 7) << false;
    // The first byte of the text opens a two-byte sequence, but 0x28 cannot continue one.
    QTest::newRow("bad UTF-8") << QByteArray("\x07\x02\xc3\x28", 4) << false;
    // The count says 127 elements, while a single byte is left.
    QTest::newRow("list larger than message") << QByteArray("\x0c\x7f\x00", 3) << false;
    QTest::newRow("map with int key") << QByteArray("\x0d\x01\x03\x01\x00\x00\x00\x00", 8) << false;
    QTest::newRow("trailing bytes") << QByteArray("\x00\x00", 2) << false;
    // The repeated byte serves in turn as list tag and as element count, so 200 of them describe
    // lists nested about 100 deep.
    QTest::newRow("too deep") << QByteArray(200, '\x0c').append(QByteArray(1, '\x00')) << false;
    // The first three bytes hold just the name: tag, length 1 and "m". The arguments that must
    // follow are gone.
    QTest::newRow("call without arguments") << call.left(3) << true;
    QTest::newRow("call name not a string") << QByteArray("\x01\x00", 2) << true;
    // Appends to a copy, so the shared sample call stays intact.
    QTest::newRow("call with trailing bytes") << QByteArray(call).append('\x00') << true;
}

// A call is a name followed by arguments, not a single value, so the row says which decoder has to
// reject the bytes.
void TestMethodCodec::malformed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asCall);
    if (asCall) {
        QVERIFY_THROWS_EXCEPTION(CodecError, MethodCodec::decodeMethodCall(bytes));
    } else {
        QVERIFY_THROWS_EXCEPTION(CodecError, MethodCodec::decodeValue(bytes));
    }
}
