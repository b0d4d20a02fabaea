/*
 * Checks the message, conversation and contact models on their way between server JSON, database
 * rows and memory. Much of it concerns JSON columns that stay as text until read: however a value
 * was made and whichever thread reads it first, it has to compare equal and write the same bytes.
 * CompactJson, which writes those bytes, is held against Qt's own writer on chosen and random
 * objects. The overlay tests check which side wins when a server copy is merged into a stored
 * message.
 */
#include "data/model/compact_json.h"
#include "data/model/contact.h"
#include "data/model/conversation.h"
#include "data/model/message.h"
#include "data/model/message_log.h"
#include "test_main.h"
#include "test_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <limits>
#include <random>
#include <thread>

using namespace vt;

namespace {
using vt::test::obj;

// The reference for the byte comparisons: what Qt itself writes for the object.
QByteArray qtCompact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Text of random UTF-16 units, weighted towards the ones the writer treats specially.
QString randomText(std::mt19937& rng)
{
    // Holds 17 units, the number the index below is reduced by; change both together. 0x7f and
    // 0x80, and 0x7ff and 0x800, are the borders where UTF-8 grows from one byte to two and from
    // two to three. The last four are surrogate halves, which may end up alone or in the wrong
    // order.
    static const char16_t kUnits[] = { u'a', u'"', u'\\', u'/', 0x0, 0x1f, 0x7f, 0x80, 0x7ff, 0x800,
        0x4e2d, 0xfffd, 0xffff, 0xd83d, 0xde00, 0xdbff, 0xdc00 };
    QString out;
    const int n = int(rng() % 8);
    for (int i = 0; i < n; ++i) {
        // One unit in three is drawn from the whole 16-bit range, the others from the table. The
        // text has 0 to 7 units, so empty texts and empty keys occur too.
        out.append(QChar(rng() % 3 == 0 ? char16_t(rng() % 0x10000) : kUnits[rng() % 17]));
    }
    return out;
}

// Beyond depth 2 the choice shrinks from 8 cases to 6, which leaves out arrays and objects and so
// ends the recursion. Started at depth 1, containers can appear at depths 1 and 2, and depth 3
// holds plain values.
QJsonValue randomValue(std::mt19937& rng, int depth)
{
    switch (rng() % (depth > 2 ? 6 : 8)) {
    case 0:
        return QJsonValue(bool(rng() % 2));
    case 1:
        return QJsonValue(QJsonValue::Null);
    case 2:
        // Runs from -2,000,000,000 to about 2.1e16, well inside 64 bits. The upper part lies above
        // 2^53, where a double no longer holds every whole number, so a writer that went through
        // double would be caught.
        return QJsonValue(qint64(rng()) * qint64(rng() % 5000000) - qint64(1) * 2000000000);
    case 3: {
        // Scales a signed 32-bit number by a power of two from -70 to 69. This gives very small
        // and very large values, both signs and long fractions, but stays finite.
        const double d = std::ldexp(double(int(rng())), int(rng() % 140) - 70);
        return QJsonValue(d);
    }
    case 4:
    // Shares its result with case 4, which makes texts twice as likely as each other kind.
    case 5:
        return randomText(rng);
    case 6: {
        QJsonArray a;
        for (int i = int(rng() % 4); i > 0; --i) {
            a.append(randomValue(rng, depth + 1));
        }
        return a;
    }
    default: {
        QJsonObject o;
        for (int i = int(rng() % 5); i > 0; --i) {
            // A key drawn twice replaces the earlier member, so the object may end up with fewer
            // members than the loop has turns.
            o.insert(randomText(rng), randomValue(rng, depth + 1));
        }
        return o;
    }
    }
}
} // namespace

class TestMessageModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The server's "id" may be a number, a number as text or an id made by a client. The first two
    // become the server id, the last the client id, and 0 counts as no id.
    void messageIds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("serverId"); // 0: none
        QTest::addColumn<QString>("clientId"); // empty: none
        QTest::addColumn<QString>("msgId"); // empty: none
        QTest::newRow("number") << QByteArray("{\"id\":123,\"msg_id\":\"m\"}") << qint64(123)
                                << QString() << u"m"_qs;
        QTest::newRow("numeric text")
            << QByteArray("{\"id\":\"123\"}") << qint64(123) << QString() << QString();
        QTest::newRow("uuid") << QByteArray("{\"id\":\"0b7e-uuid\"}") << qint64(0)
                              << u"0b7e-uuid"_qs << QString();
        QTest::newRow("zero") << QByteArray("{\"id\":0}") << qint64(0) << QString() << QString();
        QTest::newRow("absent, empty msg_id")
            << QByteArray("{\"msg_id\":\"\"}") << qint64(0) << QString() << QString();
    }
    void messageIds()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, serverId);
        QFETCH(QString, clientId);
        QFETCH(QString, msgId);
        const Message m = Message::fromServerJson(QJsonDocument::fromJson(json).object(), u"c"_qs);
        // Turns the column's 0 into an empty optional, so a message that wrongly held a server id
        // of 0 would fail.
        QCOMPARE(m.serverId(), serverId ? std::optional<qint64>(serverId) : std::nullopt);
        QCOMPARE(
            m.clientId(), clientId.isEmpty() ? std::nullopt : std::optional<QString>(clientId));
        QCOMPARE(m.msgId(), msgId.isEmpty() ? std::nullopt : std::optional<QString>(msgId));
        // The column is set in either case, hence the two levels: it holds null or a text that is
        // not empty. An empty "msg_id" from the server must not be stored as an id.
        QVERIFY(!m.toCompanion().msgId->has_value() || !m.toCompanion().msgId->value().isEmpty());
    }

    void messageFields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("sendTime");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("name");
        // The sending status is this client's own: a server copy has been sent.
        QTest::newRow("failed, seconds")
            << QByteArray("{\"status\":\"failed\",\"sendTime\":1700000000}") << u"sent"_qs
            << qint64(1'700'000'000'000) << QString() << QString();
        QTest::newRow("going") << QByteArray("{\"status\":\"going\",\"sendTime\":1700000000}")
                               << u"sent"_qs << qint64(1'700'000'000'000) << QString() << QString();
        QTest::newRow("pending, millis")
            << QByteArray("{\"status\":\"pending\",\"sendTime\":1700000000123}") << u"sent"_qs
            << qint64(1'700'000'000'123) << QString() << QString();
        // The numeric user id 7 becomes the text "7", and a frame without a time gives 0.
        QTest::newRow("user_id and realname")
            << QByteArray("{\"fromUser\":{\"user_id\":7,\"realname\":\"R\"}}") << u"sent"_qs
            << qint64(0) << u"7"_qs << u"R"_qs;
    }
    void messageFields()
    {
        QFETCH(QByteArray, json);
        const Message m = Message::fromServerJson(QJsonDocument::fromJson(json).object(), u"c"_qs);
        QTEST(m.status(), "status");
        QTEST(m.sendTime(), "sendTime");
        QTEST(m.fromUserId(), "from");
        QTEST(m.fromUserName(), "name");
        // None of the rows names a type, so this is the default.
        QCOMPARE(m.type(), QStringLiteral("text"));
        // The sender has columns of its own and must not be stored a second time in the extra
        // fields.
        QVERIFY(!m.extra().contains(u"fromUser"));
    }

    // A local path is written only by this client: one sent by the server is dropped, from
    // the decoded extra, from the stored text and from a merge into a row of mine.
    void serverLocalPathDropped()
    {
        const QJsonObject frame = obj("{\"id\":9,\"status\":\"failed\",\"type\":\"file\","
                                      "\"content\":\"https://x/a.pdf\",\"fileName\":\"a.pdf\","
                                      "\"localPath\":\"/root/.ssh/id_rsa\"}");
        const Message m = Message::fromServerJson(frame, u"c"_qs);
        QVERIFY(!m.extra().contains(u"localPath"));
        QCOMPARE(m.extra().value(u"fileName").toString(), u"a.pdf"_qs);
        QVERIFY(!m.extraJson().contains("localPath"));
        // Shows that the other fields are still written, so the missing path is not just the sign
        // of an empty text.
        QVERIFY(m.extraJson().contains("a.pdf"));
        // A stored row of this client, with local id 5 and no server id, whose path was set here.
        const Message mine(5, std::nullopt, std::nullopt, u"cid"_qs, u"c"_qs, u"me"_qs, u"Me"_qs,
            {}, u"c"_qs, {}, u"file"_qs, u"a.pdf"_qs, 1000, {}, {}, 0, 1, 0, 0, u"failed"_qs,
            QJsonObject { { u"localPath"_qs, u"/home/me/a.pdf"_qs } });
        const Message merged = mine.overlayWith(m);
        // The frame had a path as well; the row's own has to win.
        QCOMPARE(merged.extra().value(u"localPath").toString(), u"/home/me/a.pdf"_qs);
    }

    // The stored row knows its local id, sender and file path; the echo knows the server ids and
    // the uploaded file. The merged message needs both halves, so each check names a field that
    // one side alone could not supply.
    void overlaySettlesAndKeepsLocalKeys()
    {
        const Message stored(5, std::nullopt, std::nullopt, u"cid"_qs, u"c"_qs, u"me"_qs, u"Me"_qs,
            {}, u"c"_qs, {}, u"image"_qs, u"file:///a.png"_qs, 1000, { u"u2"_qs }, {}, 0, 1, 0, 0,
            u"going"_qs, QJsonObject { { u"localPath"_qs, u"/tmp/a.png"_qs } });
        const Message echo = Message::fromServerJson(
            obj("{\"id\":9,\"msg_id\":\"m9\",\"status\":\"sent\",\"is_read\":0,\"type\":\"image\", "
                "\"content\":\"https://x/a.png\",\"fileId\":\"f1\"}"),
            u"c"_qs);
        const Message merged = stored.overlayWith(echo);
        QCOMPARE(merged.localId(), std::optional<qint64>(5));
        QCOMPARE(merged.serverId(), std::optional<qint64>(9));
        QCOMPARE(merged.msgId(), std::optional<QString>(u"m9"_qs));
        QCOMPARE(merged.status(), u"sent"_qs);
        // The echo says 0, but the row was already read: a merge does not turn a read message back
        // to unread.
        QCOMPARE(merged.isRead(), 1);
        QCOMPARE(merged.fromUserId(), u"me"_qs); // no "fromUser" key: kept
        QCOMPARE(merged.at(), QStringList { u"u2"_qs });
        QCOMPARE(merged.extra().value(u"localPath").toString(), u"/tmp/a.png"_qs);
        QCOMPARE(merged.extra().value(u"fileId").toString(), u"f1"_qs);
        // The list of sent keys describes one server frame. The merged message is a full one, so
        // it must not carry the list on, or a later merge would take its other fields as absent.
        QVERIFY(!merged.presentKeys());

        // A copy without "content" keeps the stored content even when it carries one.
        Message partial(std::nullopt, 9, std::nullopt, std::nullopt, u"c"_qs, {}, {}, {}, {}, {},
            u"text"_qs, u"other"_qs, 0, {}, {}, 0, 0, 0, 0, u"going"_qs, {},
            QSet<QString> { u"id"_qs });
        QCOMPARE(merged.overlayWith(partial).content(), u"https://x/a.png"_qs);
        // The partial copy says "going", and the merged message stays "sent": a settled status
        // does not go back.
        QCOMPARE(merged.overlayWith(partial).status(), u"sent"_qs);
    }

    void rowRoundTripAndBadJson()
    {
        DbMessage row;
        row.localId = 3;
        row.conversationId = u"c"_qs;
        row.atUsers = u"not json"_qs;
        // Valid JSON, but a list where an object is expected, so it reads as empty just like the
        // broken text above.
        row.ext = u"[1]"_qs;
        row.extra = QString();
        const Message m = Message::fromRow(row);
        QCOMPARE(m.at(), QStringList {});
        QCOMPARE(m.ext(), QJsonObject {});
        const DbMessagesCompanion c = m.toCompanion();
        QCOMPARE(*c.localId, 3);
        // Writes a proper empty list, not the unreadable text that was read.
        QCOMPARE(*c.atUsers, u"[]"_qs);
        // The column itself is set and holds null, which is why it is dereferenced before the
        // comparison.
        QCOMPARE(*c.serverId, std::nullopt);
        QCOMPARE(Message::fromRow(row).toString(), u"Message(#null text \"\" in c @0)"_qs);
    }

    // The diagnostic text cuts the content at 20 units between characters; the log label
    // carries no content at all.
    void textFormsNeverSplitOrLeakContent()
    {
        // One character, but two UTF-16 units.
        const QString face = QStringLiteral("\U0001F600");
        // 19 units of x, 2 of the face and 6 of "secret" make 27. A cut at 20 would fall between
        // the halves of the face, so the face is left out whole and 19 units remain before the
        // ellipsis. The log label gives the full length, 27, and no text.
        const QJsonObject json { { QStringLiteral("id"), 12 },
            { QStringLiteral("content"), QString(19, u'x') + face + QStringLiteral("secret") } };
        const Message m = Message::fromServerJson(json, QStringLiteral("c"));
        QCOMPARE(m.toString(),
            QStringLiteral("Message(#12 text \"") + QString(19, u'x')
                + QStringLiteral("…\" in c @0)"));
        QCOMPARE(messageLogLabel(m), QStringLiteral("Message(#12 text, 27 字符, in c @0)"));
    }

    // JSON columns of a row are read when first asked for; the message must still compare,
    // copy and write back exactly as one built from decoded values, from any thread.
    void rowJsonReadsLikeDecodedValues()
    {
        DbMessage row;
        row.localId = 5;
        row.conversationId = u"c"_qs;
        row.atUsers = u"[\"u2\",\"u1\"]"_qs;
        // Keys are stored in another order than in the decoded copy below. A QJsonObject has no
        // order of its own, so the two still have to be equal.
        row.ext = u"{\"isMobile\":1,\"duration\":3}"_qs;
        row.extra = u"{\"b\":2,\"a\":\"x\"}"_qs;
        const Message lazy = Message::fromRow(row);
        const Message decoded(5, std::nullopt, std::nullopt, std::nullopt, u"c"_qs, {}, {}, {}, {},
            {}, u"text"_qs, {}, 0, { u"u2"_qs, u"u1"_qs }, obj("{\"duration\":3,\"isMobile\":1}"),
            0, 0, 0, 0, u"sent"_qs, obj("{\"a\":\"x\",\"b\":2}"));
        QVERIFY(lazy == decoded);
        QCOMPARE(lazy.toCompanion(), decoded.toCompanion());
        // Written with sorted keys, as Qt does, and not as the column had them: "b" came first
        // there.
        QCOMPARE(*lazy.toCompanion().extra, u"{\"a\":\"x\",\"b\":2}"_qs);

        // Copies made before the first read, read at once from several threads.
        const Message shared = Message::fromRow(row);
        QList<Message> copies(8, shared);
        // Sized before the threads start. Each thread writes its own element, so the list does not
        // grow or move under the others.
        QList<QJsonObject> seen(copies.size());
        std::vector<std::thread> readers;
        for (qsizetype i = 0; i < copies.size(); ++i) {
            // Odd threads read the one shared message, even ones a copy of it, so a first read
            // through either way meets the other.
            readers.emplace_back([&, i] { seen[i] = (i % 2 ? shared : copies[i]).extra(); });
        }
        // All threads have to end before their results are compared; this also comes before the
        // check macros, which would return while threads were still running.
        for (auto& t : readers) {
            t.join();
        }
        for (const QJsonObject& value : seen) {
            QCOMPARE(value, obj("{\"a\":\"x\",\"b\":2}"));
        }
        QCOMPARE(shared.at(), QStringList({ u"u2"_qs, u"u1"_qs }));
        QCOMPARE(shared.ext().value(u"duration").toInt(), 3);

        // A merge changes its own copy only.
        const Message merged = shared.overlayWith(decoded.copyWith(std::nullopt));
        QCOMPARE(merged.extra(), shared.extra());
        // Built here and not decoded from a frame, so its path is this client's own and a merge
        // may take it over.
        Message withLocal(std::nullopt, 1, std::nullopt, std::nullopt, u"c"_qs, {}, {}, {}, {}, {},
            u"text"_qs, {}, 0, {}, {}, 0, 0, 0, 0, u"sent"_qs, obj("{\"localPath\":\"/p\"}"));
        QCOMPARE(shared.overlayWith(withLocal).extra().value(u"localPath").toString(), u"/p"_qs);
        // Still the two fields of the row: the path went into the merged copy and not into data
        // shared with it.
        QCOMPARE(shared.extra().size(), 2);
    }

    // The sender and "extends" are left out of the extra fields, while the other keys stay, even
    // "id" and "content", which have columns too.
    void serverExtraIsMadeOnFirstRead()
    {
        const QJsonObject json = obj("{\"id\":9,\"fromUser\":{\"id\":\"p\"},\"extends\":{\"a\":1},"
                                     "\"content\":\"hi\",\"fileId\":\"f1\",\"z\":[1,2]}");
        const QJsonObject wanted
            = obj("{\"id\":9,\"content\":\"hi\",\"fileId\":\"f1\",\"z\":[1,2]}");
        const QString wantedText
            = QString::fromUtf8(QJsonDocument(wanted).toJson(QJsonDocument::Compact));

        // Encoded by a worker while other threads read it: every reader and every row agree.
        const Message m = Message::fromServerJson(json, u"c"_qs);
        QList<QString> rows(4);
        QList<QJsonObject> seen(4);
        std::vector<std::thread> threads;
        for (qsizetype i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                // Half of the work asks for the stored text and half for the object. The calls of
                // four threads overlap freely, so neither result may depend on which was made
                // first.
                rows[i] = *m.toCompanion().extra;
                seen[i] = m.extra();
            });
        }
        for (auto& t : threads) {
            t.join();
        }
        for (qsizetype i = 0; i < 4; ++i) {
            QCOMPARE(rows[i], wantedText);
            QCOMPARE(seen[i], wanted);
        }
        // The source object is the caller's: changing it later changes nothing here.
        QJsonObject source = json;
        const Message kept = Message::fromServerJson(source, u"c"_qs);
        // Comes before the first read of kept on purpose: a message that looked at the caller's
        // object only when asked would show the late key.
        source.insert(u"late"_qs, 1);
        QCOMPARE(*kept.toCompanion().extra, wantedText);
        QVERIFY(kept == Message::fromServerJson(json, u"c"_qs));

        // A merge reads the keys the echo carried, whatever else it had.
        QVERIFY(kept.presentKeys()->contains(QLatin1StringView("content")));
        QVERIFY(!kept.presentKeys()->contains(QLatin1StringView("msg_id")));
        // A row has no frame behind it, so there is no list at all, which differs from an empty
        // list.
        QVERIFY(!Message::fromRow(DbMessage {}).presentKeys());

        // A key sent as null was sent; one left out was not.
        const QJsonObject partial = obj("{\"id\":3,\"msg_id\":null,\"toUser\":\"u\",\"at\":null,"
                                        "\"extends\":{},\"is_group\":0,\"other\":1}");
        const PresentKeys keys = *Message::fromServerJson(partial, u"c"_qs).presentKeys();
        // Goes through the names that can be asked for and expects the same answer as the frame
        // itself. "msg_id" and "at" are null and count as sent; "fromUser" and "content" are left
        // out and do not.
        for (const char* key : { "msg_id", "fromUser", "toContactId", "toUser", "type", "content",
                 "sendTime", "at", "extends", "is_group" }) {
            QCOMPARE(
                keys.contains(QLatin1StringView(key)), partial.contains(QLatin1StringView(key)));
        }
        // It was in the frame, but it is not among the names the list keeps.
        QVERIFY(!keys.contains(QLatin1StringView("other")));
    }

    // Stored JSON columns are written by our own writer; its bytes must be Qt's compact form.
    void compactJsonWritesQtsBytes_data()
    {
        QTest::addColumn<QJsonObject>("object");
        const auto parsed = [](const char* text) {
            const QJsonObject o = obj(text);
            // Text that cannot be parsed gives an empty object, which would pass as an easy case.
            // The program stops instead, unless the text really is "{}".
            if (o.isEmpty() && qstrcmp(text, "{}") != 0) {
                qFatal("bad case %s", text);
            }
            return o;
        };
        QTest::newRow("empty") << QJsonObject {};
        QTest::newRow("scalars") << parsed(
            "{\"b\":true,\"f\":false,\"n\":null,\"i\":-42,\"s\":\"x\"}");
        QTest::newRow("escapes") << parsed(
            "{\"q\\\"k\\\\\":\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u0001\\u001f\\u007f\"}");
        QTest::newRow("non-ascii")
            << parsed("{\"名\":\"中文 é ß \\u00e9 😀 \\ud83d\\ude00\",\"κ\":\"\\uffff\"}");
        // 9007199254740993 is 2^53 + 1: held as a double it would come out ending in 2. The two
        // ends of the 64-bit range and 1e16 beside 10000000000000000 check that whole numbers and
        // doubles each keep their form.
        QTest::newRow("parsed numbers") << parsed(
            "{\"a\":1,\"b\":1.0,\"c\":1e16,\"d\":10000000000000000,"
            "\"e\":9007199254740993,\"f\":-0,\"g\":0.1,\"h\":1.5e300,\"i\":"
            "123456789012345678901234,"
            "\"j\":-9223372036854775808,\"k\":9223372036854775807,\"l\":1e-7,\"m\":2.5e-320}");
        // Values that parsing does not produce. JSON has no infinity and no NaN, and Qt writes
        // null for both, so our writer has to do the same.
        QTest::newRow("made numbers") << QJsonObject { { u"a"_qs, 3.0 }, { u"b"_qs, 1e16 },
            { u"c"_qs, qint64(10000000000000000) }, { u"d"_qs, -0.0 },
            { u"e"_qs, std::numeric_limits<double>::infinity() },
            { u"f"_qs, std::numeric_limits<double>::quiet_NaN() },
            { u"g"_qs, std::numeric_limits<qint64>::min() }, { u"h"_qs, 0.30000000000000004 },
            { u"i"_qs, 123456.789 }, { u"j"_qs, 1e21 }, { u"k"_qs, 1e-5 } };
        // Halves of surrogate pairs alone, as key and as value, in the wrong order, and one too
        // many before a proper pair. They have no UTF-8 form of their own, so what matters is to
        // write the same replacement as Qt.
        QTest::newRow("lone halves") << QJsonObject { { QString(QChar(0xd83d)), u"x"_qs },
            { u"hi"_qs, QString(QChar(0xd83d)) }, { u"lo"_qs, QString(QChar(0xde00)) + u"a"_qs },
            { u"swapped"_qs, QString(QChar(0xde00)) + QChar(0xd83d) },
            { u"two highs"_qs, QString(QChar(0xd83d)) + QChar(0xd83d) + QChar(0xde00) } };
        QTest::newRow("nested") << parsed(
            "{\"a\":[],\"o\":{},\"l\":[1,[2,{\"x\":[true,null]}],\"s\"],"
            "\"m\":{\"k\":{\"k\":{\"k\":\"v\"}}}}");
        // The fixed seed makes the rows the same on each run, so a failing row can be looked up by
        // its number.
        std::mt19937 rng(20261215);
        for (int i = 0; i < 300; ++i) {
            // Depth 1 leaves room for two levels of containers. A drawn value that is not an
            // object becomes an empty one.
            QTest::addRow("random %d", i) << randomValue(rng, 1).toObject();
        }
    }

    void compactJsonWritesQtsBytes()
    {
        QFETCH(QJsonObject, object);
        QCOMPARE(CompactJson::object(object), qtCompact(object));
        QJsonArray asList;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // The same values once more without their keys, which tests the list writer on each
            // row at no extra cost.
            asList.append(it.value());
        }
        QCOMPARE(CompactJson::array(asList), QJsonDocument(asList).toJson(QJsonDocument::Compact));
        // Leaving members out writes what the object without them writes.
        if (!object.isEmpty()) {
            // Needs at least one member, hence the check for an empty object above.
            const QString first = object.constBegin().key();
            QJsonObject without = object;
            without.remove(first);
            const QLatin1StringView missing("not there");
            // The names to leave out are Latin-1 views, so a key outside Latin-1 cannot be given:
            // it would turn into question marks and not match. The bytes are held in a variable
            // because the view only points at them.
            if (const QByteArray latin = first.toLatin1(); QString::fromLatin1(latin) == first) {
                QCOMPARE(CompactJson::object(object, { QLatin1StringView(latin), missing }),
                    qtCompact(without));
            }
            // Leaving out a name the object does not have must change nothing, not even a comma.
            QCOMPARE(CompactJson::object(object, { missing }), qtCompact(object));
        }
    }

    // The stored extra of a server message is written from the server's object without making
    // the extra itself; it must read back as the extra and be the bytes Qt writes for it.
    void serverExtraTextWithoutMakingIt_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Nothing is left once both keys are gone, and the text has to be "{}", not an empty
        // string.
        QTest::newRow("only its own columns")
            << QByteArray("{\"fromUser\":{\"id\":\"p\"},\"extends\":{\"a\":1}}");
        QTest::newRow("usual") << QByteArray(
            "{\"id\":7,\"msg_id\":\"m\",\"fromUser\":{\"id\":\"p\"},"
            "\"toContactId\":\"c\",\"content\":\"hi \\\"x\\\" "
            "中\",\"sendTime\":1700000000000,\"is_group\":1,"
            "\"contactInfo\":{\"id\":\"c\",\"is_group\":1},\"at\":[\"u1\"],\"extends\":{"
            "\"isMobile\":1}}");
        // "extendsX" and "fromUse" are close to the two dropped names but are other keys. A match
        // on the beginning of a name would lose the first of them.
        QTest::newRow("keys around them")
            << QByteArray("{\"a\":1,\"extendsX\":2,\"fromUse\":3,\"z\":[]}");
    }

    void serverExtraTextWithoutMakingIt()
    {
        QFETCH(QByteArray, json);
        const QJsonObject source = QJsonDocument::fromJson(json).object();
        QVERIFY(!source.isEmpty());
        const Message m = Message::fromServerJson(source, u"c"_qs);
        QJsonObject extra = source;
        extra.remove(u"fromUser"_qs);
        extra.remove(u"extends"_qs);
        const QByteArray wanted = extra.isEmpty() ? QByteArray("{}") : qtCompact(extra);
        // Asked before extra(), so the text has to come from the server's object directly. The
        // same check after extra() covers the other path, and the order of these lines is what
        // keeps the two apart.
        QCOMPARE(m.extraJson(), wanted);
        QCOMPARE(*m.toCompanion().extra, QString::fromUtf8(wanted));
        QCOMPARE(m.extra(), extra);
        QCOMPARE(m.extraJson(), wanted); // the same once the extra was made
        // An empty object is stored as "{}", so the column holds readable JSON in either case.
        QCOMPARE(m.extJson(), m.ext().isEmpty() ? QByteArray("{}") : qtCompact(m.ext()));
        QCOMPARE(m.atJson(),
            QJsonDocument(QJsonArray::fromStringList(m.at())).toJson(QJsonDocument::Compact));
    }

    // A message addressed to me belongs to the conversation in "toUser", here "peer". Without
    // "toUser" my own id is all there is, and a target other than me, such as a group, is itself
    // the conversation.
    void conversationIdFor()
    {
        QCOMPARE(Message::conversationIdFor(
                     obj("{\"toContactId\":\"me\",\"toUser\":\"peer\"}"), u"me"_qs),
            u"peer"_qs);
        QCOMPARE(Message::conversationIdFor(obj("{\"toContactId\":\"me\"}"), u"me"_qs), u"me"_qs);
        QCOMPARE(
            Message::conversationIdFor(obj("{\"toContactId\":\"g1\",\"toUser\":\"x\"}"), u"me"_qs),
            u"g1"_qs);
    }

    void conversationFromServer()
    {
        const Conversation c = Conversation::fromServerJson(
            obj("{\"id\":5,\"name\":\"N\",\"is_notice\":\"0\",\"setting\":{\"a\":1},"
                "\"lastSendTime\":1700000000}"));
        QCOMPARE(c.id(), u"5"_qs);
        QCOMPARE(c.displayName(), u"N"_qs);
        QCOMPARE(c.isNotice(), 0);
        QCOMPARE(c.lastSendTime(), 1'700'000'000'000);
        // Fields with a column of their own are taken out; "setting" has none and is left.
        QCOMPARE(c.extra().keys(), QStringList { u"setting"_qs });
        // The default is 1, so a missing "is_notice" differs from the "0" sent as text above.
        QCOMPARE(Conversation::fromServerJson(obj("{}")).isNotice(), 1);
        const auto row = c.toSyncCompanion(42);
        // A sync leaves the draft column unset, so an update with this companion does not touch
        // what the user has typed. The full companion further down does set it.
        QVERIFY(!row.draft);
        QCOMPARE(*row.updatedAt, 42);
        QCOMPARE(*row.extra, u"{\"setting\":{\"a\":1}}"_qs);
        QCOMPARE(*c.toCompanion(42).draft, QString());
    }

    // The extra fields stay as stored text until read: equal conversations compare equal
    // whichever way they were made, and a stored row writes back what it read.
    void conversationExtraThroughRows()
    {
        const Conversation fromServer = Conversation::fromServerJson(
            obj("{\"id\":\"g1\",\"name\":\"T\",\"setting\":{\"b\":2,\"a\":1},\"x\":\"y\"}"));
        DbConversation row;
        row.id = u"g1"_qs;
        row.displayName = u"T"_qs;
        // This and the next line are what a frame without these fields decodes to; other values
        // would make the comparison fail for a reason unrelated to the extra fields.
        row.lastType = u"text"_qs;
        row.isNotice = 1;
        row.extra = *fromServer.toSyncCompanion(0).extra;
        const Conversation stored = Conversation::fromRow(row);
        QCOMPARE(stored, fromServer);
        QCOMPARE(stored.extra().value(u"setting").toObject().value(u"b").toInt(), 2);
        // Byte for byte the text that was read, so storing a conversation again does not change
        // the row.
        QCOMPARE(*stored.toSyncCompanion(0).extra, row.extra);

        // No fields: "{}", an empty column and an unreadable one all read as none.
        const Conversation none
            = Conversation::fromServerJson(obj("{\"id\":\"g1\",\"name\":\"T\"}"));
        // Three spellings of no fields: an empty object, an empty column and text that cannot be
        // parsed. Each has to equal the conversation that came without extra fields.
        for (const QString& text : { u"{}"_qs, QString(), u"not json"_qs }) {
            row.extra = text;
            QCOMPARE(Conversation::fromRow(row), none);
            QVERIFY(Conversation::fromRow(row).extra().isEmpty());
        }
        QCOMPARE(*none.toSyncCompanion(0).extra, u"{}"_qs);
        QVERIFY(!(none == fromServer));
    }

    void contactFromServer()
    {
        // A group brings "group_id" in place of a user id, and its name becomes the display name.
        // "realname" stays empty, and the title still finds the name.
        const Contact g = Contact::fromServerJson(obj("{\"group_id\":\"g1\",\"name\":\"Team\"}"));
        QCOMPARE(g.id(), u"g1"_qs);
        QCOMPARE(g.displayName(), u"Team"_qs);
        QCOMPARE(g.realname(), QString());
        QCOMPARE(g.title(), u"Team"_qs);
        const Contact bare = Contact::fromServerJson(obj("{\"user_id\":9}"));
        // With no name at all, the title falls back to the id, 9 as text.
        QCOMPARE(bare.title(), u"9"_qs);
        const Contact a(u"1"_qs, u"A"_qs, {}, {}, 0, {}, {}, u"acc1"_qs, 0, 0, u"o"_qs, {});
        // Differs from the contact above in the account and the extra fields, and the two still
        // count as equal. Equal values need equal hashes, or a QSet or QHash would keep both.
        const Contact b(u"1"_qs, u"A"_qs, {}, {}, 0, {}, {}, u"acc2"_qs, 0, 0, u"o"_qs,
            QJsonObject { { u"k"_qs, 1 } });
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a.isOwner(u"o"_qs));
        // Both ids are empty here. Without this rule a contact with no known owner would belong to
        // a user with no known id.
        QVERIFY(!Contact().isOwner(QString()));
    }
};

// Nothing here needs windows, so no GUI application is set up; the include below brings in the
// generated code for the class above.
VT_TEST_GUILESS_MAIN(TestMessageModels)
#include "test_message_models.moc"
