/*
 * Pins down how loosely typed JSON values become text, numbers, flags, maps, lists, ids and
 * millisecond times, and how one array member is cut out of a raw reply. The conversions with many
 * cases are table driven: a _data method fills rows of JSON text, and the method it is named after
 * runs once per row on the parsed value. The cut is checked against Qt's own parse of the same
 * bytes, so its pieces put back together must equal the whole. The last test draws many UUIDs and
 * checks their shape and that none repeats.
 */
#include "core/util/json.h"
#include "core/util/json_array_split.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace vt::json;

namespace {

// JSON written with single quotes, for readable tables.
QByteArray j(const char* text)
{
    // Replaces single quotes wherever they stand, also after a backslash, so a backslash and a
    // single quote in a row become an escaped double quote inside a JSON string.
    return QByteArray(text).replace('\'', '"');
}

} // namespace

namespace {
// Reads one JSON value from text such as "3.9", "\"  42 \"" or "null".
QJsonValue v(const char* text)
{
    // The brackets let a bare scalar parse as part of a document. Text that does not parse gives
    // an empty array, and reading its first item then yields an undefined value, not an error.
    const auto doc = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    return doc.array().at(0);
}
} // namespace

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero is text") << "0"
                                      << "fb"
                                      << "0";
        QTest::newRow("empty gives fallback") << "\"\""
                                              << "fb"
                                              << "fb";
        // Only a text of length zero takes the fallback; blanks are neither trimmed nor treated as
        // empty.
        QTest::newRow("blanks kept") << "\"  \""
                                     << "fb"
                                     << "  ";
        QTest::newRow("null") << "null"
                              << "fb"
                              << "fb";
        QTest::newRow("bool") << "true"
                              << ""
                              << "true";
        // This is 2^53 + 1, which a double cannot hold; a detour through double would print a
        // number ending in 992.
        QTest::newRow("huge integer") << "9007199254740993"
                                      << ""
                                      << "9007199254740993";
        QTest::newRow("float") << "3.5"
                               << ""
                               << "3.5";
    }
    void text()
    {
        QFETCH(QString, input);
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        QCOMPARE(asText(v(input.toUtf8().constData()), fallback), expected);
    }

    void integer_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint64>("expected");
        // Has to equal the fallback that integer() passes to asInt. It is no expected result of a
        // real conversion here, so a row that falls back cannot be mistaken for one that converts.
        const qint64 fb = -77;
        QTest::newRow("3.9 truncates") << "3.9" << qint64(3);
        QTest::newRow("-3.9 truncates") << "-3.9" << qint64(-3);
        QTest::newRow("text with blanks") << "\" 42 \"" << qint64(42);
        QTest::newRow("12abc") << "\"12abc\"" << fb;
        QTest::newRow("true") << "true" << qint64(1);
        QTest::newRow("false") << "false" << qint64(0);
        QTest::newRow("map") << "{\"a\":1}" << fb;
        QTest::newRow("list") << "[1]" << fb;
        QTest::newRow("null") << "null" << fb;
        // Text may carry a hex prefix, with a sign before it: 1 * 16 + 10 = 26.
        QTest::newRow("hex") << "\"0x1A\"" << qint64(26);
        QTest::newRow("negative hex") << "\"-0x1a\"" << qint64(-26);
        QTest::newRow("plus sign") << "\"+7\"" << qint64(7);
        QTest::newRow("bare sign") << "\"-\"" << fb;
        QTest::newRow("bare 0x") << "\"0x\"" << fb;
        QTest::newRow("max") << "\"9223372036854775807\"" << qint64(9223372036854775807LL);
        QTest::newRow("min") << "\"-9223372036854775808\"" << std::numeric_limits<qint64>::min();
        // One above the largest qint64; the result has to be the fallback, not a wrapped negative
        // number.
        QTest::newRow("overflow text") << "\"9223372036854775808\"" << fb;
        QTest::newRow("overflow number") << "1e300" << fb;
        // A fraction in text is refused, whereas the number 3.9 above is truncated to 3.
        QTest::newRow("float text") << "\"3.5\"" << fb;
        QTest::newRow("empty text") << "\"\"" << fb;
        QTest::newRow("big int number") << "1700000000000" << qint64(1700000000000LL);
    }
    void integer()
    {
        QFETCH(QString, input);
        QFETCH(qint64, expected);
        QCOMPARE(asInt(v(input.toUtf8().constData()), -77), expected);
    }

    void dbl_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<double>("expected");
        QTest::newRow("null") << "null" << 0.0;
        QTest::newRow("int") << "4" << 4.0;
        QTest::newRow("text") << "\" 2.5 \"" << 2.5;
        QTest::newRow("junk") << "\"x\"" << 0.0;
        QTest::newRow("bool") << "true" << 1.0;
        QTest::newRow("map") << "{}" << 0.0;
    }
    void dbl()
    {
        QFETCH(QString, input);
        QFETCH(double, expected);
        // No fallback is passed, so the rows for null, junk and maps show the default of 0.0.
        QCOMPARE(asDouble(v(input.toUtf8().constData())), expected);
    }

    void boolean_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        QTest::newRow("TRUE with blanks") << "\" TRUE \"" << false << true;
        QTest::newRow("text 0") << "\"0\"" << true << false;
        // Listed with both fallbacks to show that the result follows the fallback and that this
        // word has no meaning of its own.
        QTest::newRow("yes is fallback") << "\"yes\"" << true << true;
        QTest::newRow("yes is fallback f") << "\"yes\"" << false << false;
        // Empty or blank text is a definite false even when the fallback is true, unlike asText,
        // where empty text takes the fallback.
        QTest::newRow("empty is false") << "\"\"" << true << false;
        QTest::newRow("blank is false") << "\"   \"" << true << false;
        QTest::newRow("2 is true") << "2" << false << true;
        QTest::newRow("0.0 is false") << "0.0" << true << false;
        QTest::newRow("null is fallback") << "null" << true << true;
        QTest::newRow("list is fallback") << "[]" << true << true;
        QTest::newRow("nested null is fallback") << "{\"a\":null}" << false << false;
    }
    void boolean()
    {
        QFETCH(QString, input);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        QCOMPARE(asBool(v(input.toUtf8().constData()), fallback), expected);
    }

    void containers()
    {
        // A value of the wrong kind gives an empty container; a list is not turned into a map by
        // index, nor a map into a list.
        QVERIFY(asMap(v("[1,2]")).isEmpty());
        QVERIFY(asList(v("{\"a\":1}")).isEmpty());
        QCOMPARE(asMap(v("{\"a\":1}")).value(QStringLiteral("a")).toInt(), 1);
        QCOMPARE(asList(v("[1,2]")).size(), 2);
        // Undefined is what QJsonObject returns for a missing key, so a lookup can be passed
        // straight on without a check.
        QVERIFY(asMap(QJsonValue(QJsonValue::Undefined)).isEmpty());
    }

    void ids()
    {
        QCOMPARE(idValue(QStringLiteral("123")), QJsonValue(qint64(123)));
        QCOMPARE(idValue(QStringLiteral("u_123")), QJsonValue(QStringLiteral("u_123")));
        // Blanks are not trimmed here, unlike in asInt: an id that is not purely digits has to
        // stay exactly the text it was.
        QCOMPARE(idValue(QStringLiteral(" 123")), QJsonValue(QStringLiteral(" 123")));
        // Numeric ids survive a JSON round trip as numbers, without precision loss.
        QJsonObject o { { QStringLiteral("id"), idValue(QStringLiteral("9007199254740993")) } };
        QCOMPARE(encode(o), QByteArray(R"({"id":9007199254740993})"));
    }

    void millis_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("seconds") << "1700000000" << qint64(1700000000000LL);
        QTest::newRow("seconds text") << "\" 1700000000 \"" << qint64(1700000000000LL);
        QTest::newRow("one second") << "1" << qint64(1000);
        // The unit is judged by size. Below 90000000000 a value counts as seconds and is
        // multiplied by 1000; from there on it counts as milliseconds and is kept, so these two
        // neighbours differ a thousandfold in the result.
        QTest::newRow("threshold seconds") << "89999999999" << qint64(89999999999000LL);
        QTest::newRow("threshold millis") << "90000000000" << qint64(90000000000LL);
        QTest::newRow("millis") << "1700000000123" << qint64(1700000000123LL);
        // The fraction is dropped before multiplying, so the result ends in 000 and not in 900.
        QTest::newRow("float seconds") << "1700000000.9" << qint64(1700000000000LL);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("negative") << "-5" << qint64(0);
        QTest::newRow("junk") << "\"abc\"" << qint64(0);
        QTest::newRow("null") << "null" << qint64(0);
        // A flag is no time and gives 0, although asInt reads true as 1.
        QTest::newRow("bool") << "true" << qint64(0);
        // Far above the threshold, so the value is taken as milliseconds and comes back without a
        // multiplication.
        QTest::newRow("huge seconds overflow")
            << "\"9223372036854775\"" << qint64(9223372036854775LL);
    }
    void millis()
    {
        QFETCH(QString, input);
        QFETCH(qint64, expected);
        QCOMPARE(toMillis(v(input.toUtf8().constData())), expected);
    }

    void decoding()
    {
        QVERIFY(!decodeObject("[1]"));
        QVERIFY(!decodeObject("3"));
        QVERIFY(!decodeObject("{bad"));
        QVERIFY(!decodeObject(""));
        // An empty object is a successful result and has to stay distinct from the failures above.
        QVERIFY(decodeObject("{}").has_value());
        // Invalid UTF-8 inside a string never crashes and reads as text.
        const auto o = decodeObject(QByteArray("{\"a\":\"\xff\xfe ok\"}"));
        // Both outcomes are accepted: the decoder may refuse the bytes, but if it takes them, the
        // readable tail has to survive.
        if (o) {
            QVERIFY(asText(o->value(QStringLiteral("a"))).endsWith(QStringLiteral(" ok")));
        }
    }

    // A list cut out of a reply reads exactly as the parsed reply would: the same items in
    // order and the same other members. Anything the cut cannot be sure of is left to the
    // whole parse.
    void takeArrayMember_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("items"); // -1: not cut
        QTest::newRow("envelope") << j("{'code':0,'msg':'ok','data':[{'id':1},{'id':2}],'count':2}")
                                  << 2;
        QTest::newRow("blanks everywhere")
            << j(" {\n 'data' : [ {'a':[1,{'b':2}]} ,\t{} ] , 'code' : 0 }\n") << 2;
        QTest::newRow("empty list") << j("{'code':0,'data':[]}") << 0;
        // The first string holds brackets, a comma and an escaped quote, the second a single
        // escaped backslash. The scan must not count brackets inside strings, nor take the quote
        // after a doubled backslash for an escaped one.
        QTest::newRow("brackets and quotes in strings")
            << j("{'data':[{'t':'a]}\\'[{,'},{'u':'\\\\'}],'msg':'}]'}") << 2;
        QTest::newRow("scalars and lists") << j("{'data':[1,'x',null,true,[2],{'k':-1.5e3}]}") << 6;
        QTest::newRow("unicode") << QByteArray(
            "{\"data\":[{\"n\":\"\xe8\xa7\x84\xe6\xa8\xa1\\u7fa4\"}]}")
                                 << 1;
        QTest::newRow("no data") << j("{'code':0}") << -1;
        QTest::newRow("data twice") << j("{'data':[1],'data':[2]}") << -1;
        QTest::newRow("data not a list") << j("{'data':{'a':1}}") << -1;
        // The escape stands for the letter a, so a full parse sees the key data although the raw
        // bytes spell it differently; such a body is left uncut.
        QTest::newRow("escaped key") << j("{'d\\u0061ta':[1]}") << -1;
        QTest::newRow("broken item") << j("{'data':[{'a':}]}") << -1;
        QTest::newRow("broken scalar") << j("{'data':[tru]}") << -1;
        // The fault lies outside the list, so finding a well-formed array is not enough: the
        // remaining members have to be valid too.
        QTest::newRow("broken rest") << j("{'code':,'data':[1]}") << -1;
        QTest::newRow("unclosed list") << j("{'data':[{'a':1}") << -1;
        QTest::newRow("unclosed string") << j("{'data':['a]}") << -1;
        QTest::newRow("trailing text") << j("{'data':[1]} x") << -1;
        QTest::newRow("not an object") << j("[{'data':[1]}]") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        // Long enough for the taking cut to give the body back several times on the way.
        QByteArray longList = "{\"code\":0,\"data\":[";
        for (int i = 0; i < 30000; ++i) {
            longList += QByteArray(i ? "," : "") + "{\"id\":" + QByteArray::number(i)
                + ",\"t\":\"entry " + QByteArray::number(i) + "\"}";
        }
        longList += "],\"count\":30000}";
        QTest::newRow("long list") << longList << 30000;
    }
    void takeArrayMember()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, items);
        // Taking the body cuts the pieces and empties it, or leaves it whole.
        QByteArray taken = QByteArray(body.constData(), body.size());
        // The copy above is made from pointer and size and so has its own buffer; body stays
        // intact as the reference for the comparisons below.
        const auto split = vt::json::takeArrayMember(taken, "data");
        // Using -1 for a refusal keeps it apart from an empty list, which is cut and has 0 items.
        QCOMPARE(split ? int(split->items.size()) : -1, items);
        // After a refusal the bytes have to be unchanged, since the caller still needs them for a
        // whole parse.
        QCOMPARE(taken, split ? QByteArray() : body);
        if (!split) {
            return;
        }
        const QJsonObject whole = QJsonDocument::fromJson(body).object();
        QJsonObject rest = QJsonDocument::fromJson(split->rest).object();
        // The key has to remain with a null value: a missing key would read as undefined, for
        // which isNull() is false.
        QVERIFY(rest.value(u"data").isNull());
        rest.insert(QStringLiteral("data"), whole.value(u"data"));
        QCOMPARE(rest, whole);
        const QJsonArray list = whole.value(u"data").toArray();
        for (qsizetype i = 0; i < split->items.size(); ++i) {
            // Items are raw bytes and may be scalars, hence the brackets. The size check catches a
            // piece that holds two values because a comma was missed.
            const QJsonArray one = QJsonDocument::fromJson("[" + split->items[i] + "]").array();
            QCOMPARE(one.size(), 1);
            QCOMPARE(one.at(0), list.at(i));
        }
    }

    void uuids()
    {
        // The fixed 4 is the UUID version, and the group after it starts with 8, 9, a or b because
        // its top two bits mark the variant.
        static const QRegularExpression shape(QStringLiteral(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        seen.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            const QString id = vt::uuidV4();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A version 4 UUID has 122 random bits, so a repeat among 100000 is practically impossible
        // and would point to a poor random source.
        QCOMPARE(seen.size(), 100000);
    }
};

VT_TEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
