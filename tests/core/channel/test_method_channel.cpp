/*
 * Sends method calls between the two ends of an in-process messenger and checks what the caller
 * sees for each outcome. A method channel encodes a call, the messenger delivers it later from the
 * event loop, and the handler's result travels back to the awaiting coroutine. Errors come back as
 * PlatformException and unanswered calls as MissingPluginException. Some tests skip the channel on
 * one side and put raw bytes on the messenger to reach the decoding failures.
 */
#include "test_method_channel.h"

#include "await.h"
#include "core/channel/channel_errors.h"
#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"

#include <QTest>

using namespace vt;

namespace {

// Picks the outcome by method name: a value, a coded error, an exception, or "not implemented" for
// other names. The call is taken by value so that the coroutine frame owns it.
QCoro::Task<MethodResult> echo(MethodCall call)
{
    if (call.method == u"echo") {
        co_return MethodResult::success(call.arguments);
    }
    if (call.method == u"refuse") {
        co_return MethodResult::error(QStringLiteral("bad_args"), QStringLiteral("说明"), 42);
    }
    if (call.method == u"throw") {
        throw std::runtime_error("boom");
    }
    co_return MethodResult::notImplemented();
}

} // namespace

void TestMethodChannel::answersAcrossTheMessenger()
{
    Messenger messenger;
    MethodChannel host(QStringLiteral("vantorellim/test"), messenger.host());
    MethodChannel app(QStringLiteral("vantorellim/test"), messenger.app());
    int calls = 0;
    host.setMethodCallHandler([&calls](MethodCall call) {
        ++calls;
        return echo(std::move(call));
    });
    // 2^50 does not fit in 32 bits and é is not ASCII, so the comparison below also covers wide
    // integers and text encoding.
    const QVariant args
        = QVariantMap { { QStringLiteral("n"), qlonglong(1) << 50 }, { QStringLiteral("s"), "é" } };
    auto pending = app.invokeMethod(QStringLiteral("echo"), args);
    // Delivery is queued: nothing ran inside the call itself.
    QCOMPARE(calls, 0);
    QCOMPARE(test::await(std::move(pending)), args);
    QCOMPARE(calls, 1);

    // The other direction uses the app end's handler, not the host's.
    app.setSyncMethodCallHandler(
        [](const MethodCall& call) { return MethodResult::success(call.method); });
    QCOMPARE(test::await(host.invokeMethod(QStringLiteral("media_button"))),
        QVariant(QStringLiteral("media_button")));
}

// Walks through the ways a call can fail. A thrown exception arrives with the general code
// "error", while an unknown method and a channel without a handler look the same to the caller.
void TestMethodChannel::failuresReachTheCaller()
{
    Messenger messenger;
    MethodChannel host(QStringLiteral("c"), messenger.host());
    MethodChannel app(QStringLiteral("c"), messenger.app());
    MethodChannel nobody(QStringLiteral("nobody"), messenger.app());
    host.setMethodCallHandler(&echo);

    try {
        test::await(app.invokeMethod(QStringLiteral("refuse")));
        QFAIL("no error");
    } catch (const PlatformException& e) {
        QCOMPARE(e.code(), QStringLiteral("bad_args"));
        QCOMPARE(e.message(), QStringLiteral("说明"));
        QCOMPARE(e.details(), QVariant(42));
    }
    try {
        test::await(app.invokeMethod(QStringLiteral("throw")));
        QFAIL("no error");
    } catch (const PlatformException& e) {
        QCOMPARE(e.code(), QStringLiteral("error"));
    }
    QVERIFY_THROWS_EXCEPTION(
        MissingPluginException, test::await(app.invokeMethod(QStringLiteral("unknown"))));
    QVERIFY_THROWS_EXCEPTION(
        MissingPluginException, test::await(nobody.invokeMethod(QStringLiteral("echo"))));
    // Once the handler is gone the channel is unanswered again.
    host.clearMethodCallHandler();
    QVERIFY_THROWS_EXCEPTION(
        MissingPluginException, test::await(app.invokeMethod(QStringLiteral("echo"))));
}

// Sends bytes straight through the messenger, because a channel would only produce well-formed
// calls. The handler must not run, yet the sender still gets an encoded error.
void TestMethodChannel::malformedCallIsAnsweredWithAnError()
{
    Messenger messenger;
    MethodChannel host(QStringLiteral("c"), messenger.host());
    int calls = 0;
    host.setSyncMethodCallHandler([&calls](const MethodCall&) {
        ++calls;
        return MethodResult::success();
    });
    // The second sample announces nine characters but holds three. Its literal is split because
    // "abc" would otherwise be read as part of the hex escape. Empty input counts as malformed
    // here, although an empty reply means "not implemented".
    for (const QByteArray& junk : { QByteArray("\xff"),
             QByteArray("\x07\x09"
                        "abc"),
             QByteArray() }) {
        const std::optional<QByteArray> reply
            = test::await(messenger.app()->send(QStringLiteral("c"), junk));
        // A value shows that the host answered, even though it could not read the call.
        QVERIFY(reply.has_value());
        const MethodResult result = MethodCodec::decodeResult(*reply);
        QCOMPARE(int(result.kind), int(MethodResult::Kind::Error));
        QCOMPARE(result.code, QStringLiteral("malformed"));
    }
    QCOMPARE(calls, 0);
}

void TestMethodChannel::malformedReplyIsAnError()
{
    Messenger messenger;
    // Installed directly on the messenger end, so the garbage reaches the app's channel without
    // being encoded as a result.
    messenger.host()->setHandler(QStringLiteral("c"),
        [](QByteArray) -> QCoro::Task<QByteArray> { co_return QByteArray("\x05garbage"); });
    MethodChannel app(QStringLiteral("c"), messenger.app());
    try {
        test::await(app.invokeMethod(QStringLiteral("x")));
        QFAIL("no error");
    } catch (const PlatformException& e) {
        QCOMPARE(e.code(), QStringLiteral("malformed"));
    }
}

// The messenger is created with new so that it can be deleted while a call is still waiting. That
// call must end with an exception instead of hanging, and the channel object itself outlives the
// messenger.
void TestMethodChannel::messengerGoneWakesTheCaller()
{
    auto* messenger = new Messenger;
    MethodChannel app(QStringLiteral("c"), messenger->app());
    auto pending = app.invokeMethod(QStringLiteral("x"));
    delete messenger;
    QVERIFY_THROWS_EXCEPTION(MissingPluginException, test::await(std::move(pending)));
    // A channel whose messenger is gone fails at once.
    QVERIFY_THROWS_EXCEPTION(
        MissingPluginException, test::await(app.invokeMethod(QStringLiteral("x"))));
}
