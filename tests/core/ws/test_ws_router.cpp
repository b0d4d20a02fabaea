/*
 * Checks how the text of a frame becomes a WsEvent and how WsRouter passes that event on by its
 * type. The frame tests put one text through WsEvent::tryParse and through json::decodeObject and
 * hold the two answers against each other, with and without types that are checked late. The
 * router tests send events through run(), which requires handlers that finish without suspending,
 * then read what the handlers recorded and what LogCapture collected. Every router test builds its
 * own router, because a router keeps its handlers and the unknown types it has met between
 * dispatches.
 */
#include "core/util/json.h"
#include "core/ws/ws_client.h"
#include "core/ws/ws_event.h"
#include "core/ws/ws_router.h"
#include "log_capture.h"
#include "test_main.h"

#include <QtTest>

using namespace vt;

namespace {
// Drives a dispatch that completes without suspending.
void run(WsRouter& router, const WsEvent& event)
{
    auto task = router.dispatch(event);
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but the caller
    // goes on with its next line.
    QVERIFY(task.isReady());
}

// What a full decode of the frame says: its type, empty when it is refused.
QString fullTypeOf(const QString& frame)
{
    const auto full = json::decodeObject(frame.toUtf8());
    // Empty text stands for three cases at once: no valid object, no "type" member, and a type
    // that is itself empty. tryParse refuses them all, so the callers need not tell them apart.
    return full ? json::asText(full->value(u"type")) : QString();
}

// A frame taken with late-checked types agrees with the full decode: a frame the decode
// accepts is taken with its type and contents; one it refuses is either not taken, or taken
// as malformed with nothing readable in it.
void checkLateLookAgrees(const QString& frame, const QSet<QString>& late)
{
    const QString fullType = fullTypeOf(frame);
    const auto event = WsEvent::tryParse(frame, late);
    // There is a third outcome with nothing to check: the decode refuses the frame and no event
    // comes out. With late types a refused frame may end either way, so only the two cases below
    // are tested.
    if (!fullType.isEmpty()) {
        QVERIFY(event);
        QCOMPARE(event->type, fullType);
        QVERIFY(!event->malformed());
        const QJsonObject full = *json::decodeObject(frame.toUtf8());
        QCOMPARE(event->frame(), full);
        QCOMPARE(event->data(), full.value(u"data").toObject());
    } else if (event) {
        QVERIFY(event->malformed());
        // Only a late type lets an event out before its frame is decoded. A malformed event with
        // some other type would mean that the decode's refusal had been ignored.
        QVERIFY(late.contains(event->type));
        QVERIFY(event->frame().isEmpty());
        QVERIFY(event->data().isEmpty());
    }
}
} // namespace

class TestWsRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("dataKeys");
        QTest::newRow("event") << R"({"type":"chat","data":{"a":1,"b":2}})" << true << "chat" << 2;
        QTest::newRow("numeric type, no data") << R"({"type":5})" << true << "5" << 0;
        // The list has two items, but data() answers with an object, so the expected number of
        // keys is 0.
        QTest::newRow("data is a list") << R"({"type":"x","data":[1,2]})" << true << "x" << 0;
        QTest::newRow("empty type") << R"({"type":"","data":{}})" << false << "" << 0;
        QTest::newRow("missing type") << R"({"data":{}})" << false << "" << 0;
        QTest::newRow("json list") << R"([{"type":"chat"}])" << false << "" << 0;
        QTest::newRow("not json") << "hello" << false << "" << 0;
        QTest::newRow("empty text") << "" << false << "" << 0;
    }
    void parse()
    {
        QFETCH(QString, frame);
        QFETCH(bool, parses);
        QFETCH(QString, type);
        QFETCH(int, dataKeys);
        const auto event = WsEvent::tryParse(frame);
        QCOMPARE(event.has_value(), parses);
        if (event) {
            QCOMPARE(event->type, type);
            QCOMPARE(event->data().size(), dataKeys);
            QCOMPARE(event->toString(), QStringLiteral("WsEvent(") + type + QLatin1Char(')'));
        }
    }

    // Frames are routed on a quick look at "type"; whatever the look decides must be what a
    // full decode of the frame says: the same frames parse, with the same type and contents.
    void quickTypeAgreesWithFullDecode_data()
    {
        // The rows carry no expected result, because the test works it out with
        // json::decodeObject. A new row needs only its text.
        QTest::addColumn<QString>("frame");
        QTest::newRow("plain") << R"({"type":"chat","data":{"id":"9","content":"晚上见"}})";
        QTest::newRow("blanks") << " \n{ \"type\" : \"chat\" , \"data\" : { } }\t";
        QTest::newRow("type last") << R"({"data":{"a":[1,2,{"b":null}]},"type":"x"})";
        QTest::newRow("nested type is not it") << R"({"data":{"type":"inner"},"type":"outer"})";
        QTest::newRow("only nested type") << R"({"data":{"type":"inner"}})";
        QTest::newRow("escaped type") << "{\"type\":\"ch\\\"at\\u00e9\",\"data\":{}}";
        QTest::newRow("escaped key") << "{\"typ\\u0065\":\"chat\"}";
        QTest::newRow("repeated type") << R"({"type":"a","type":"b"})";
        QTest::newRow("numbers") << R"({"type":"n","data":{"a":-0.5e+3,"b":0,"c":12345678901234}})";
        QTest::newRow("bool type") << R"({"type":true})";
        QTest::newRow("null type") << R"({"type":null,"data":{}})";
        QTest::newRow("surrogate escape") << "{\"type\":\"\\ud83d\\ude00\",\"data\":{}}";
        QTest::newRow("emoji") << QStringLiteral(u"{\"type\":\"x\",\"data\":{\"t\":\"😀\"}}");
        QTest::newRow("lone surrogate") << QStringLiteral(u"{\"type\":\"x\",\"data\":{\"t\":\"")
                + QChar(0xD800) + QStringLiteral(u"\"}}");
        QTest::newRow("garbage after") << R"({"type":"x"} y)";
        QTest::newRow("two objects") << R"({"type":"x"}{"type":"y"})";
        QTest::newRow("unclosed") << R"({"type":"x","data":{"a":1})";
        QTest::newRow("trailing comma") << R"({"type":"x",})";
        QTest::newRow("bad number") << R"({"type":"x","data":{"a":01}})";
        QTest::newRow("bare word") << R"({"type":"x","data":{"a":nul}})";
        // Numbers the decoder refuses for their size, not their form.
        QTest::newRow("number too big") << R"({"type":"x","data":{"a":12221.2E1111111111}})";
        QTest::newRow("number too small") << R"({"type":"x","data":{"a":1e-999}})";
        // Four hundred nines come to almost 1e400, above the largest double of about 1.8e308,
        // although the text is a well-formed integer.
        QTest::newRow("very long integer") << QStringLiteral("{\"type\":\"x\",\"data\":{\"a\":")
                + QString(400, u'9') + QStringLiteral("}}");
        QTest::newRow("control character") << QStringLiteral("{\"type\":\"x\ty\"}");
        // The brackets are balanced, so only the depth of 600 lists can make a decoder refuse this
        // frame.
        QTest::newRow("deep") << QStringLiteral("{\"type\":\"d\",\"data\":") + QString(600, u'[')
                + QString(600, u']') + QStringLiteral("}");
    }
    void quickTypeAgreesWithFullDecode()
    {
        QFETCH(QString, frame);
        // The same frames with every type they name checked late.
        checkLateLookAgrees(frame,
            { QStringLiteral("chat"), QStringLiteral("x"), QStringLiteral("n"), QStringLiteral("a"),
                QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("inner"),
                QStringLiteral("outer") });
        const auto full = json::decodeObject(frame.toUtf8());
        const QString fullType = full ? json::asText(full->value(u"type")) : QString();
        const auto event = WsEvent::tryParse(frame);
        QCOMPARE(event.has_value(), !fullType.isEmpty());
        if (event) {
            QCOMPARE(event->type, fullType);
            QCOMPARE(event->frame(), *full);
            QCOMPARE(event->data(), full->value(u"data").toObject());
            const WsEvent copy = *event; // copies share the decoded frame
            QCOMPARE(copy.data(), event->data());
        }
    }

    // Message frames are taken on a look at their last member when their type is checked
    // late: only a plain "type" that closes the top-level object is taken so, and whatever
    // the text really is shows when it is decoded.
    void lateTypeLook_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("taken"); // an event comes out
        QTest::addColumn<bool>("malformed"); // ... that the decoding refuses
        QTest::newRow("type last")
            << R"({"data":{"a":[1,{"b":null}]},"type":"simple"})" << true << false;
        QTest::newRow("blanks") << " \n{ \"data\" : { } ,\t\"type\" : \"simple\" }\r\n"
                                << true << false;
        QTest::newRow("only type") << R"({"type":"simple"})" << true << false;
        QTest::newRow("repeated, the late one last")
            << R"({"type":"ping","data":{},"type":"simple"})" << true << false;
        QTest::newRow("repeated, the late one first")
            << R"({"type":"simple","data":{},"type":"ping"})" << true << false;
        QTest::newRow("another type") << R"({"data":{},"type":"ping"})" << true << false;
        // Unescaped, the frame is {"data":"x\",\"type\":\"simple\"","type":"ping"}: the first
        // "type" is part of the data's text and the real one is ping.
        QTest::newRow("type written in a string")
            << "{\"data\":\"x\\\",\\\"type\\\":\\\"simple\\\"\",\"type\":\"ping\"}" << true
            << false;
        QTest::newRow("escaped quote before the value")
            << "{\"data\":{\"k\":\"v\\\\\"},\"type\":\"simple\"}" << true << false;
        QTest::newRow("bad number") << R"({"data":{"a":01},"type":"simple"})" << true << true;
        QTest::newRow("number too big")
            << R"({"data":{"id":12221.2E1111111111},"type":"simple"})" << true << true;
        // Two braces open and one closes. The last brace seems to end the frame, so the look takes
        // it as simple; the decode then finds that "type" sat inside the unclosed data.
        QTest::newRow("data left open") << R"({"data":{"a":1,"type":"simple"})" << true << true;
        QTest::newRow("comma before a brace")
            << R"({"data":{"a":1,},"type":"simple"})" << true << true;
        QTest::newRow("two objects")
            << R"({"type":"x"}{"data":{},"type":"simple"})" << true << true;
        QTest::newRow("raw tab in a text (the decoder takes it)")
            << QStringLiteral("{\"data\":{\"t\":\"a\tb\"},\"type\":\"simple\"}") << true << false;
        // Two braces follow the type, so it closes the data and not the top-level object. The look
        // must pass it over, and the full decode finds no type at the top.
        QTest::newRow("only nested type") << R"({"data":{"type":"simple"}})" << false << false;
        // Lying frames: what looks like a last "type" member lies inside the data's text.
        QTest::newRow("type inside the data text")
            << "{\"data\":\"a\\\",\\\"type\\\":\\\"simple\"}" << false << false;
        // Here the value has plain quotes but both quotes of the key are escaped, so the data
        // string runs on to the quote before simple and the rest is not JSON. The look has to
        // check the key's quotes as well as the value's.
        QTest::newRow("type key inside the data text")
            << "{\"data\":\"a\\\",\\\"type\\\":\"simple\"}" << false << false;
        QTest::newRow("garbage after") << R"({"data":{},"type":"simple"} x)" << false << false;
        QTest::newRow("not an object") << R"(["data",{"type":"simple"}])" << false << false;
        QTest::newRow("escaped type key")
            << "{\"data\":{},\"typ\\u0065\":\"simple\"}" << true << false;
        QTest::newRow("escape in the value")
            << "{\"data\":{},\"type\":\"sim\\u0070le\"}" << true << false;
        QTest::newRow("empty type") << R"({"data":{},"type":""})" << false << false;
        QTest::newRow("empty text") << "" << false << false;
    }
    void lateTypeLook()
    {
        QFETCH(QString, frame);
        QFETCH(bool, taken);
        QFETCH(bool, malformed);
        const QSet<QString> late { QStringLiteral("simple"), QStringLiteral("group") };
        const auto event = WsEvent::tryParse(frame, late);
        QCOMPARE(event.has_value(), taken);
        if (event) {
            QCOMPARE(event->malformed(), malformed);
            QCOMPARE(event->text(), frame);
        }
        checkLateLookAgrees(frame, late);
        // Without late types the frame is judged whole at once.
        const auto strict = WsEvent::tryParse(frame, {});
        // The row "bad number" shows the difference: with simple in the late set its 01 gives a
        // malformed event, while with an empty set the same frame gives no event at all.
        QCOMPARE(strict.has_value(), !fullTypeOf(frame).isEmpty());
    }

    void topAndIntValue()
    {
        const auto e = WsEvent::tryParse(
            R"({"type":"x","data":{"i":12,"f":3.9,"s":"42","b":" 42","t":true},"extra":[1,2],"client_id":12345})");
        QVERIFY(e);
        QVERIFY(e->top(QStringLiteral("extra")).isArray());
        QCOMPARE(e->intValue(QStringLiteral("i")), std::optional<qint64>(12));
        // The fraction is cut off, not rounded: 3.9 gives 3.
        QCOMPARE(e->intValue(QStringLiteral("f")), std::optional<qint64>(3));
        QCOMPARE(e->intValue(QStringLiteral("s")), std::optional<qint64>(42));
        QCOMPARE(e->intValue(QStringLiteral("b")), std::nullopt); // text is not trimmed
        QCOMPARE(e->intValue(QStringLiteral("t")), std::nullopt);
        QCOMPARE(e->intValue(QStringLiteral("missing")), std::nullopt);

        const auto listData = WsEvent::tryParse(R"({"type":"x","data":[1]})");
        QVERIFY(listData->data().isEmpty());
        QVERIFY(listData->top(QStringLiteral("data")).isArray());
    }

    void backoff_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("0") << 0 << 1000LL;
        QTest::newRow("1") << 1 << 1000LL;
        QTest::newRow("2") << 2 << 2000LL;
        QTest::newRow("3") << 3 << 4000LL;
        QTest::newRow("4") << 4 << 8000LL;
        QTest::newRow("5") << 5 << 16000LL;
        // From attempt 1 on the delay doubles, 1000 ms times 2 to the power of attempt - 1.
        // Attempt 6 would give 32000, so the limit of 30000 takes over. Attempt 40 checks that a
        // large exponent still ends at the limit.
        QTest::newRow("6 capped") << 6 << 30000LL;
        QTest::newRow("40 capped") << 40 << 30000LL;
    }
    void backoff()
    {
        QFETCH(int, attempt);
        QFETCH(qint64, ms);
        QCOMPARE(WsClient::backoffFor(attempt), ms);
    }

    void statusNames()
    {
        QCOMPARE(toString(WsStatus::reconnecting), QStringLiteral("WsStatus.reconnecting"));
        QCOMPARE(wsStatusName(WsStatus::idle), QStringLiteral("idle"));
    }

    void routesByType()
    {
        WsRouter router;
        QStringList seen;
        // The suffixes tell the two handlers of type a apart: a1 in the list would mean the first
        // one was still called.
        router.registerSync(
            QStringLiteral("a"), [&](const WsEvent& e) { seen << e.type + QStringLiteral("1"); });
        router.registerSync(QStringLiteral("b"), [&](const WsEvent& e) { seen << e.type; });
        // Registering again replaces.
        router.registerAll({ { QStringLiteral("a"), [&](const WsEvent& e) -> QCoro::Task<> {
                                  seen << e.type + QStringLiteral("2");
                                  co_return;
                              } } });
        run(router, *WsEvent::tryParse(R"({"type":"a"})"));
        run(router, *WsEvent::tryParse(R"({"type":"b"})"));
        QCOMPARE(seen, (QStringList { QStringLiteral("a2"), QStringLiteral("b") }));
    }

    void throwingHandlerDoesNotStopTheNext()
    {
        WsRouter router;
        int calls = 0;
        router.registerSync(QStringLiteral("bad"), [&](const WsEvent&) {
            ++calls;
            throw std::runtime_error("boom");
        });
        router.registerHandler(QStringLiteral("badAsync"), [&](const WsEvent&) -> QCoro::Task<> {
            ++calls;
            throw std::runtime_error("later boom");
            // This line is not reached, but it makes the lambda a coroutine. The exception is
            // therefore kept in the task and appears when the task is awaited; without it the
            // throw would leave the call itself, as in the handler above.
            co_return;
        });
        router.registerSync(QStringLiteral("good"), [&](const WsEvent&) { ++calls; });
        vt::test::LogCapture log;
        run(router, *WsEvent::tryParse(R"({"type":"bad"})"));
        run(router, *WsEvent::tryParse(R"({"type":"badAsync"})"));
        run(router, *WsEvent::tryParse(R"({"type":"good"})"));
        // All three handlers ran. run() has also checked that dispatch() finished each time, so
        // neither exception got out of the router as an unfinished task.
        QCOMPARE(calls, 3);
        QCOMPARE(log.count(QStringLiteral("[WS] 处理事件 bad 失败：boom")), 1);
        QCOMPARE(log.count(QStringLiteral("[WS] 处理事件 badAsync 失败：later boom")), 1);
    }

    void unknownTypeLoggedOnce()
    {
        WsRouter router;
        vt::test::LogCapture log;
        run(router, *WsEvent::tryParse(R"({"type":"mystery"})"));
        run(router, *WsEvent::tryParse(R"({"type":"mystery"})"));
        QCOMPARE(
            log.count(QStringLiteral("[WS] 收到未处理的事件：mystery（已记入 unknownTypes）")), 1);
        QCOMPARE(router.unknownTypes(), QStringList { QStringLiteral("mystery") });
    }

    // A server that invents a new type per event fills neither memory nor the log: the first
    // types are kept and logged once, then one line says the rest are not.
    void unknownTypesAreCapped()
    {
        WsRouter router;
        vt::test::LogCapture log;
        // The count has to lie above kMaxUnknownTypes, or the line about too many types would not
        // be logged and the check for it would fail.
        for (int i = 0; i < 30000; ++i) {
            WsEvent event;
            event.type = QStringLiteral("invented-%1").arg(i);
            run(router, event);
        }
        // invented-0 was the first type met, so it is among those kept. Sending it again after the
        // limit is reached must add neither an entry nor a log line.
        run(router, *WsEvent::tryParse(R"({"type":"invented-0"})"));
        QCOMPARE(router.unknownTypes().size(), WsRouter::kMaxUnknownTypes);
        QCOMPARE(router.unknownTypes().constFirst(), QStringLiteral("invented-0"));
        QCOMPARE(log.count(QStringLiteral("[WS] 收到未处理的事件")), WsRouter::kMaxUnknownTypes);
        QCOMPARE(log.count(QStringLiteral("[WS] 未处理的事件类型过多")), 1);
        // The two counts above look for known wording. The total also catches a line with some
        // other text: one per kept type plus the single closing line.
        QCOMPARE(log.lines().size(), WsRouter::kMaxUnknownTypes + 1);
    }
};

VT_TEST_GUILESS_MAIN(TestWsRouter)
#include "test_ws_router.moc"
