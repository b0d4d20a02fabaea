// The call-window protocol on the main window's side: the transport's deliveries, deadlines
// and retries over a scripted multi-window channel on the injected clock, the media proxy's
// fallback and lost window, and the payloads both sides read.
#include "await.h"
#include "core/channel/channel_errors.h"
#include "data/media/call_media_engine.h"
#include "domain/call/call_window_media_engine.h"
#include "domain/call/call_window_protocol.h"
#include "domain/call/call_window_transport.h"
#include "fake_window_host.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace vt;
using namespace vt::test;

namespace {

// Runs twenty rounds of event processing because handling one event may post the next: a resumed
// coroutine can queue another call whose reply comes in a later round. The count is fixed, so a
// test whose reply never comes still gets control back.
void pump()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Moves the fake clock forward by `ms` in slices of at most `step`, pumping after each one. A wait
// that a resumed coroutine starts midway therefore begins near its proper time; after a single
// jump it would begin at the end time. The last slice is cut to fit: 120 ms with a step of 50 goes
// 50, 50, 20.
void advance(ManualClock& clock, qint64 ms, qint64 step = 50)
{
    // Work started just before this call gets to register its waits at the current time, before
    // the clock moves on.
    pump();
    for (qint64 t = 0; t < ms; t += step) {
        clock.advance(std::min(step, ms - t));
        pump();
    }
}

// The target that the tests hand to plan(). The token tells calls apart: tests that need a second
// call pass "call-2" and look for it in the setup the window receives.
CallWindowSpec windowFor(const QString& token = QStringLiteral("call-1"))
{
    CallWindowSpec s;
    s.peerId = QStringLiteral("10002");
    s.peerName = QStringLiteral("Bob");
    s.video = true;
    s.isCaller = true;
    // One server without a login and one with it, so tests can tell the two routes apart: the
    // setup over the channel must carry both entries, while the launch text must keep one and
    // contain neither "u1" nor "secret-1".
    s.iceServers = QJsonArray {
        QJsonObject { { QStringLiteral("urls"), QStringLiteral("stun:10.77.0.1:3478") } },
        QJsonObject { { QStringLiteral("urls"), QStringLiteral("turn:10.77.0.1:3478") },
            { QStringLiteral("username"), QStringLiteral("u1") },
            { QStringLiteral("credential"), QStringLiteral("secret-1") } },
    };
    s.token = token;
    return s;
}

// Media without devices: counts what reaches it.
class CountingEngine final : public CallMediaEngine {
public:
    // Operations in the order they arrived. Just open, createOffer, the microphone switch and
    // close are recorded, so a test comparing the whole list sees nothing of the others.
    QStringList ops;
    QCoro::Task<> open(bool) override
    {
        ops << QStringLiteral("open");
        co_return;
    }
    QCoro::Task<QString> createOffer(bool) override
    {
        ops << QStringLiteral("createOffer");
        // A text of its own, so a test can tell that the offer was made in-process and not by the
        // window.
        co_return QStringLiteral("v=0 local");
    }
    QCoro::Task<QString> acceptOffer(QString, bool) override { co_return QString(); }
    QCoro::Task<> applyAnswer(QString) override { co_return; }
    QCoro::Task<> addIceCandidate(QJsonObject) override { co_return; }
    void setMicrophoneEnabled(bool) override { ops << QStringLiteral("mic"); }
    void setCameraEnabled(bool) override { }
    QCoro::Task<> toggleCamera() override { co_return; }
    QCoro::Task<> setSpeakerEnabled(bool) override { co_return; }
    QCoro::Task<bool> requestScreenSharePermission() override { co_return true; }
    QCoro::Task<ScreenShareAudioRoute> startScreenShare(QString, bool) override
    {
        co_return ScreenShareAudioRoute::separate;
    }
    QCoro::Task<> stopScreenShare() override { co_return; }
    QCoro::Task<CallMediaSample> sampleStats() override
    {
        CallMediaSample s;
        // Marks a sample as coming from the in-process engine. The lost-window test expects an
        // empty protocol, so it would fail if this sample were handed back instead.
        s.protocol = QStringLiteral("local");
        co_return s;
    }
    QCoro::Task<> close() override
    {
        ops << QStringLiteral("close");
        co_return;
    }
    [[nodiscard]] bool supportsScreenShare() const override { return true; }
    [[nodiscard]] bool hasLocalVideo() const override { return false; }
    [[nodiscard]] QStringList iceServersDescription() const override
    {
        return { QStringLiteral("local list") };
    }
    [[nodiscard]] bool hasLocalStream() const override { return false; }
    [[nodiscard]] bool hasRemoteStream() const override { return false; }
};

} // namespace

// Each test builds its own clock, host and transport, so none depends on another's state. The
// usual pattern is to start a coroutine with run() or runVoid(), move time with advance(), then
// read `done`, `value` and `error`. Qt Test calls a `_data` slot before the test of the same name
// and runs that test once per row.
class TestCallWindowTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliveries_data();
    void deliveries();
    void lostAfterAnswer_data();
    void lostAfterAnswer();
    void waitsForItsTarget();
    void endedCallAndNextCall();
    void oneCreationForConcurrentCommands();
    void launchTextCarriesNoCredential();
    void statePushAndClose();
    void unreachableTable();
    void payloads();
    void proxyFallsBackBeforeAnswer();
    void proxyKeepsWindowOnCommandError();
    void proxyReportsLostWindowOnce();
    void proxyEvents();
    void listenerRoutesReports();
};

// One media command of a call whose window never answered yet, under each kind of reply.
void TestCallWindowTransport::deliveries_data()
{
    QTest::addColumn<int>("noHandlerFor"); // ms during which the window has no handler
    QTest::addColumn<QString>("then"); // "answer", "error", "never"
    QTest::addColumn<QString>("expect"); // the reply, or the failure's text
    // Attempts are setup and media messages added together, so a delivery that works the first
    // time counts 2. Where retries are expected the bounds form a range, which leaves the exact
    // spacing of the retries free.
    QTest::addColumn<int>("minAttempts");
    QTest::addColumn<int>("maxAttempts");
    // Fake milliseconds to run before looking at the result. Each value has to reach past the
    // moment the command is expected to finish, since the test checks `done` straight afterwards.
    QTest::addColumn<qint64>("runFor");

    QTest::newRow("answers at once") << 0 << "answer"
                                     << "ok" << 2 << 2 << qint64(100);
    // With one accepted setup and one accepted command, as in the row above, 7 to 10 attempts
    // leave 5 to 8 refusals within the 2 s without a handler.
    QTest::newRow("handler after 2 s") << 2000 << "answer"
                                       << "ok" << 7 << 10 << qint64(3000);
    // 100 s without a handler outlasts the 16 s run, so the "answer" in this row is never reached
    // and the command has to give up by itself.
    QTest::newRow("no handler for ever")
        << 100'000 << "answer"
        << "CallMediaException(通话窗口没有应答（open）" << 45 << 52 << qint64(16'000);
    // The window is there and refuses the command, which is a different failure from silence: it
    // comes back within 100 ms, is not retried, and has its own exception text.
    QTest::newRow("window answers an error")
        << 0 << "error"
        << "CallWindowCommandFailed(open: " << 2 << 2 << qint64(100);
    // A command that may have reached the window is never sent a second time.
    QTest::newRow("no reply before any answer")
        << 0 << "never"
        << "CallMediaException(通话窗口没有应答（open）" << 2 << 2 << qint64(11'000);
}

void TestCallWindowTransport::deliveries()
{
    QFETCH(int, noHandlerFor);
    QFETCH(QString, then);
    QFETCH(QString, expect);
    QFETCH(int, minAttempts);
    QFETCH(int, maxAttempts);
    QFETCH(qint64, runFor);

    ManualClock clock;
    FakeWindowHost host;
    // The period without a handler is measured from the clock's reading here, so the test doesn't
    // depend on the value the clock starts with. With `noHandlerFor` at 0 the comparison 0 < 0 is
    // false and the window has a handler from the first message.
    const qint64 start = clock.nowMs();
    host.rule = [&](const WindowCall& call) {
        if (clock.nowMs() - start < noHandlerFor) {
            return WindowReply::noHandler();
        }
        // Messages other than media commands, the setup among them, are accepted in every row once
        // the handler exists. The row's reply therefore acts on the command alone.
        if (call.method != u"media") {
            return WindowReply::answer(QVariantMap { { QStringLiteral("ok"), true } });
        }
        if (then == u"error") {
            return WindowReply::error(QStringLiteral("camera"));
        }
        if (then == u"never") {
            return WindowReply::never();
        }
        return WindowReply::answer(QStringLiteral("ok"));
    };
    MultiWindowCallWindowTransport transport(host.windows, clock);
    // The target is set before the command starts, so the command has no need to wait for one and
    // the attempts counted below belong to delivery.
    transport.plan(windowFor());
    const auto open
        = run(transport.invokeMedia(QStringLiteral("open"), { { QStringLiteral("video"), true } }));
    advance(clock, runFor);
    QVERIFY(open->done);
    // The row decides which branch is right: `expect` holds either the reply or the start of the
    // failure's text. A command that succeeds in a failing row is caught by the first comparison,
    // and one that fails in a succeeding row by the second.
    if (open->value) {
        QCOMPARE(open->value->toString(), expect);
        QVERIFY(transport.answered());
    } else {
        QVERIFY2(open->errorText().startsWith(expect), qPrintable(open->errorText()));
        // In the "error" and "never" rows the setup did get a reply, yet answered() must stay
        // false. Neither an accepted setup nor a refused command counts as the window having
        // answered in this call.
        QVERIFY(!transport.answered());
    }
    // Attempts count the call's setup and the command itself.
    const int attempts = host.count(QStringLiteral("setup")) + host.count(QStringLiteral("media"));
    QVERIFY2(
        attempts >= minAttempts && attempts <= maxAttempts, qPrintable(QString::number(attempts)));
    // Retries go to the window already launched; even some fifty refused attempts must not open a
    // second one.
    QCOMPARE(host.launches.size(), 1);
    // The call's whole ICE list goes once, over the channel, before the first command.
    const QList<WindowCall> setups = host.of(QStringLiteral("setup"));
    QVERIFY(!setups.isEmpty());
    QCOMPARE(
        setups.last().args.value(QStringLiteral("token")).toString(), QStringLiteral("call-1"));
    // Both entries arrive, the one with the credential included. The last setup is read because
    // refused ones are recorded by the host too.
    QCOMPARE(setups.last().args.value(QStringLiteral("iceServers")).toList().size(), 2);
}

// After the window answered in this call, a delivery that fails ends in a lost window, never
// in a silent in-process call.
void TestCallWindowTransport::lostAfterAnswer_data()
{
    QTest::addColumn<QString>("failure"); // "noHandler" or "never"
    QTest::addColumn<bool>("pingAnswers");
    QTest::addColumn<int>("mediaAttempts"); // after the first answered command
    QTest::addColumn<qint64>("runFor");

    // The ping fails as well, so the window is taken as gone after one attempt. A run of 2 s is
    // enough; the command must not keep retrying as it does in the next row.
    QTest::newRow("gone: no handler, no ping") << "noHandler" << false << 1 << qint64(2000);
    QTest::newRow("channel down but pings: retried up to the deadline")
        << "noHandler" << true << 40 << qint64(16'000);
    QTest::newRow("no reply mid-call") << "never" << true << 1 << qint64(11'000);
}

void TestCallWindowTransport::lostAfterAnswer()
{
    QFETCH(QString, failure);
    QFETCH(bool, pingAnswers);
    QFETCH(int, mediaAttempts);
    QFETCH(qint64, runFor);

    LogCapture log;
    ManualClock clock;
    FakeWindowHost host;
    // Captured by reference in the rule below, so one transport can first get an answer and then
    // meet the failure. The answered command has to come first: the same failures before it end in
    // CallMediaException, not in CallWindowLost.
    bool broken = false;
    host.rule = [&](const WindowCall& call) {
        if (!broken) {
            return WindowReply::answer();
        }
        // The ping is scripted apart from the commands because it separates two cases that look
        // alike to a command: a window that has gone, and a live one whose channel has no handler
        // for the moment.
        if (call.method == u"ping") {
            return pingAnswers ? WindowReply::answer() : WindowReply::noHandler();
        }
        return failure == u"never" ? WindowReply::never() : WindowReply::noHandler();
    };
    MultiWindowCallWindowTransport transport(host.windows, clock);
    transport.plan(windowFor());
    const auto open = run(transport.invokeMedia(QStringLiteral("open"), {}));
    advance(clock, 100);
    QVERIFY(open->done && open->value);
    QVERIFY(transport.answered());

    broken = true;
    // Leaves out the "open" command that was answered above, so `attempts` counts sends of
    // "sampleStats" alone.
    const int before = host.count(QStringLiteral("media"));
    const auto stats = run(transport.invokeMedia(QStringLiteral("sampleStats"), {}));
    advance(clock, runFor);
    QVERIFY(stats->done);
    QVERIFY2(stats->errorText().startsWith(QStringLiteral("CallWindowLost(sampleStats)")),
        qPrintable(stats->errorText()));
    const int attempts = host.count(QStringLiteral("media")) - before;
    // A value of 1 is exact, since a second send would be an error in those rows. The 40 of the
    // retried row is a lower bound.
    QVERIFY2(mediaAttempts == 1 ? attempts == 1 : attempts >= mediaAttempts,
        qPrintable(QString::number(attempts)));
    if (!pingAnswers) {
        QVERIFY(!transport.window()); // the handle goes with the failed ping
        QVERIFY(log.count(QStringLiteral("[通话窗口] 那颗窗叫不出来了，当作已经关掉：")) >= 1);
    }
}

void TestCallWindowTransport::waitsForItsTarget()
{
    ManualClock clock;
    FakeWindowHost host;
    MultiWindowCallWindowTransport transport(host.windows, clock);
    // A command before any target waits; the target 2 s later lets it through a new window.
    const auto open = run(transport.invokeMedia(QStringLiteral("open"), {}));
    // Well inside the waiting time: the command has neither failed nor opened a window for a peer
    // that is not known yet.
    advance(clock, 2000);
    QVERIFY(!open->done);
    QVERIFY(host.launches.isEmpty());
    transport.plan(windowFor());
    advance(clock, 200);
    QVERIFY(open->done && open->value);
    QCOMPARE(host.launches.size(), 1);

    // No target at all for 15 s.
    MultiWindowCallWindowTransport idle(host.windows, clock);
    const auto lonely = run(idle.invokeMedia(QStringLiteral("open"), {}));
    // 151 steps of 100 ms, ending just after the 15 s that a command waits for a target.
    advance(clock, 15'100, 100);
    QVERIFY(lonely->done);
    QVERIFY2(lonely->errorText().contains(QStringLiteral("还没有通话窗口的目标（对端信息没到）")),
        qPrintable(lonely->errorText()));
    // Both transports share this host, so the count is still the one window of the first
    // transport; the idle one launched nothing.
    QCOMPARE(host.launches.size(), 1);
}

void TestCallWindowTransport::endedCallAndNextCall()
{
    ManualClock clock;
    FakeWindowHost host;
    MultiWindowCallWindowTransport transport(host.windows, clock);
    transport.plan(windowFor());
    const auto open = run(transport.invokeMedia(QStringLiteral("open"), {}));
    advance(clock, 100);
    QVERIFY(open->value);
    // Closing says "bye" to the open window and ends the call. From here a command without a
    // target is too late, whereas before the first plan() it was merely early.
    const auto close = runVoid(transport.closeWindow());
    advance(clock, 100);
    QVERIFY(close->done);
    QCOMPARE(host.count(QStringLiteral("bye")), 1);

    // A late command of the ended call fails at once and makes no window.
    const auto late = run(transport.invokeMedia(QStringLiteral("addIceCandidate"), {}));
    // 50 ms is far below the 15 s wait for a target, so this shows that the command fails at once
    // instead of waiting. The text checked below also differs from the one for a target that never
    // came.
    advance(clock, 50);
    QVERIFY(late->done);
    QVERIFY(late->errorText().contains(QStringLiteral("这通电话已经结束了（窗口目标已清空）")));
    QCOMPARE(host.launches.size(), 1);

    // The next call's first command waits for its own target instead.
    transport.beginCall();
    // beginCall() has turned the missing target back from "ended" into "not here yet", so this
    // command stays pending for 500 ms where the late one above failed within 50 ms.
    const auto next = run(transport.invokeMedia(QStringLiteral("open"), {}));
    advance(clock, 500);
    QVERIFY(!next->done);
    transport.plan(windowFor(QStringLiteral("call-2")));
    advance(clock, 200);
    QVERIFY(next->done && next->value);
    // The second call gets a window of its own instead of reusing the closed one, and that window
    // receives a setup with the new token.
    QCOMPARE(host.launches.size(), 2);
    QCOMPARE(host.of(QStringLiteral("setup")).last().args.value(QStringLiteral("token")),
        QVariant(QStringLiteral("call-2")));
}

void TestCallWindowTransport::oneCreationForConcurrentCommands()
{
    ManualClock clock;
    FakeWindowHost host;
    MultiWindowCallWindowTransport transport(host.windows, clock);
    transport.plan(windowFor());
    // Both commands start before time moves, so the second arrives while the window for the first
    // may still be in the making. They must share that one creation, and each must still be
    // delivered: one launch, two media messages.
    const auto a = run(transport.invokeMedia(QStringLiteral("open"), {}));
    const auto b = run(transport.invokeMedia(QStringLiteral("createOffer"), {}));
    advance(clock, 200);
    QVERIFY(a->value && b->value);
    QCOMPARE(host.launches.size(), 1);
    QCOMPARE(host.count(QStringLiteral("media")), 2);

    // A window that cannot be made fails the command; the next one tries again.
    FakeWindowHost broken;
    // Makes the host refuse to create a window. The command must then end with an error within 100
    // ms and not stay pending.
    broken.failCreate = true;
    MultiWindowCallWindowTransport other(broken.windows, clock);
    other.plan(windowFor());
    const auto c = run(other.invokeMedia(QStringLiteral("open"), {}));
    advance(clock, 100);
    QVERIFY(c->done && c->error);
}

void TestCallWindowTransport::launchTextCarriesNoCredential()
{
    const CallWindowSpec s = windowFor();
    // The launch text is checked as the encoded string itself, so a credential would be found
    // under whatever key it was written.
    const QString launch = s.toArgs().encode();
    QVERIFY(!launch.contains(QStringLiteral("secret-1")));
    QVERIFY(!launch.contains(QStringLiteral("u1")));
    const std::optional<DesktopWindowArgs> back = DesktopWindowArgs::decode(launch);
    QVERIFY(back);
    QCOMPARE(back->kind, DesktopWindowKind::call);
    QCOMPARE(back->id, QStringLiteral("10002"));
    QCOMPARE(back->title, QStringLiteral("Bob"));
    QVERIFY(back->video && back->caller);
    // Of the two servers in the spec, one survives the round trip through the launch text. The
    // full list reaches the window in the setup message instead.
    QCOMPARE(back->ice.size(), 1);

    // Set up before the transport exists, so the lines logged during planning, launch and setup
    // are captured too. The setup carries the credential over the channel, which makes it the step
    // where it could slip into the log.
    LogCapture log;
    ManualClock clock;
    FakeWindowHost host;
    MultiWindowCallWindowTransport transport(host.windows, clock);
    transport.plan(s);
    const auto open = run(transport.invokeMedia(QStringLiteral("open"), {}));
    advance(clock, 100);
    QVERIFY(open->value);
    for (const QString& line : log.lines()) {
        QVERIFY2(!line.contains(QStringLiteral("secret-1")), qPrintable(line));
    }
}

void TestCallWindowTransport::statePushAndClose()
{
    ManualClock clock;
    FakeWindowHost host;
    MultiWindowCallWindowTransport transport(host.windows, clock);
    // A push neither opens a window nor waits for one.
    const auto early
        = runVoid(transport.pushState({ { QStringLiteral("phase"), QStringLiteral("outgoing") } }));
    // With no target planned, a command would wait up to 15 s; a state push is dropped instead and
    // completes within 50 ms.
    advance(clock, 50);
    QVERIFY(early->done);
    QVERIFY(host.launches.isEmpty());
    // A closed window gets no "bye"; an open one gets one.
    const auto none = runVoid(transport.closeWindow());
    advance(clock, 50);
    QCOMPARE(host.count(QStringLiteral("bye")), 0);

    // Planning alone opens the window, with no command needed. It also starts again after the
    // closeWindow() above without a call to beginCall().
    transport.plan(windowFor());
    advance(clock, 100);
    QCOMPARE(host.launches.size(), 1);
    // The window goes silent after it has opened, so the push and the "bye" that follow both get
    // no reply and have to end on their own deadlines.
    host.rule = [](const WindowCall&) { return WindowReply::never(); };
    const auto push = runVoid(
        transport.pushState({ { QStringLiteral("phase"), QStringLiteral("connected") } }));
    advance(clock, 1600);
    QVERIFY(push->done && !push->error); // never fails
    // The test passed a phase and nothing more; the transport adds the call's token to the state
    // itself.
    QCOMPARE(host.of(QStringLiteral("state")).last().args.value(QStringLiteral("token")),
        QVariant(QStringLiteral("call-1")));
    const auto bye = runVoid(transport.closeWindow());
    advance(clock, 1300);
    QVERIFY(bye->done && !bye->error);
    // The handle and the target are both cleared although the "bye" was never answered, so a
    // silent window can't hold up the end of a call.
    QVERIFY(!transport.window() && !transport.target());
}

void TestCallWindowTransport::unreachableTable()
{
    // Two questions are kept apart here. isCallWindowUnreachable() is true when the window can't
    // be used, and false when it was reached and refused the command. callWindowNeverReached() is
    // narrower: it is true when no handler took the message. A timeout is unreachable but not
    // "never reached", because the window may have received the command and acted on it.
    QVERIFY(isCallWindowUnreachable(CallWindowLost(QStringLiteral("open"))));
    QVERIFY(isCallWindowUnreachable(CallMediaException(QStringLiteral("x"))));
    QVERIFY(isCallWindowUnreachable(MissingPluginException("x")));
    QVERIFY(isCallWindowUnreachable(CallWindowTimeout(QStringLiteral("open"), 10)));
    QVERIFY(!isCallWindowUnreachable(
        CallWindowCommandFailed(QStringLiteral("open"), QStringLiteral("e"))));
    for (const char* code : { "CHANNEL_UNREGISTERED", "CHANNEL_NOT_FOUND", "NO_HANDLER" }) {
        QVERIFY(isCallWindowUnreachable(PlatformException(QString::fromLatin1(code), {})));
        QVERIFY(callWindowNeverReached(PlatformException(QString::fromLatin1(code), {})));
    }
    // A platform error with a code outside the three above is an ordinary failure, as is an
    // exception of an unrelated type; neither makes the window unreachable.
    QVERIFY(!isCallWindowUnreachable(PlatformException(QStringLiteral("media"), {})));
    QVERIFY(!isCallWindowUnreachable(std::runtime_error("other")));
    QVERIFY(!callWindowNeverReached(CallWindowTimeout(QStringLiteral("open"), 10)));
    QCOMPARE(QString::fromUtf8(CallWindowLost(QStringLiteral("open")).what()),
        QStringLiteral("CallWindowLost(open)"));
    QCOMPARE(QString::fromUtf8(
                 CallWindowCommandFailed(QStringLiteral("open"), QStringLiteral("e")).what()),
        QStringLiteral("CallWindowCommandFailed(open: e)"));
}

void TestCallWindowTransport::payloads()
{
    // The fields are given values that differ from what a reader falls back on, so the read-back
    // shows which ones travelled. For example, `speakerEnabled` is set to false here and comes
    // back true, which means it is not in the payload.
    CallViewState state;
    state.session.phase = CallPhase::connected;
    state.session.peerId = QStringLiteral("10002");
    state.session.peerName = QStringLiteral("Bob");
    state.session.type = 1;
    state.session.caller = true;
    state.session.id = QStringLiteral("call-id");
    state.session.code = 904;
    state.session.callTime = 42;
    state.speakerEnabled = false;
    state.inPip = true;
    state.microphoneEnabled = false;
    state.hasRemoteStream = true;
    state.peerVideo = false;
    state.cameraBlocked = true;
    const QVariantMap payload = callStatePayload(state);
    QCOMPARE(payload.size(), 16);
    const CallViewState back = callViewStateFrom(payload);
    QCOMPARE(back.session.phase, CallPhase::connected);
    QCOMPARE(back.session.callTime, 42);
    // The call's id and code, the speaker switch and the picture-in-picture flag stay on the main
    // window's side; on reading they take their defaults.
    QVERIFY(back.session.id.isEmpty());
    QCOMPARE(back.session.code, 0);
    QVERIFY(back.speakerEnabled);
    QVERIFY(!back.inPip);
    QVERIFY(!back.microphoneEnabled);
    QVERIFY(back.hasRemoteStream);
    QCOMPARE(back.session.type, 1);
    // The window shows the avatar and a blocked camera as the main window decided.
    QVERIFY(!back.peerVideo);
    QVERIFY(back.cameraBlocked);

    // An unknown phase reads as idle and doesn't fail. The missing switches read as on and a
    // missing `cameraBlocked` as false, so a sparse payload doesn't mute the call or hide the
    // picture.
    QVariantMap odd { { QStringLiteral("phase"), QStringLiteral("paused") } };
    const CallViewState read = callViewStateFrom(odd);
    QCOMPARE(read.session.phase, CallPhase::idle);
    QVERIFY(read.microphoneEnabled);
    QVERIFY(read.cameraEnabled);
    QVERIFY(read.peerVideo);
    QVERIFY(!read.cameraBlocked);

    CallMediaSample sample;
    sample.protocol = QStringLiteral("udp");
    sample.bytesSent = 1000;
    sample.videoFramesSent = 45;
    sample.videoFramesReceived = 31;
    sample.videoFramesDecoded = 30;
    sample.videoBytesSent = 70000;
    sample.videoBytesReceived = 60000;
    // `roundTripMs` is left unset on purpose: it must come back as unset and not as 0, which would
    // look like a measured time. The 14 entries are nine general ones and the five video counters
    // set above.
    const QVariantMap samplePayload = callSamplePayload(sample);
    // The nine entries and the picture's own counters: what the window's engine
    // measured reaches the main window's log line and sheet whole.
    QCOMPARE(samplePayload.size(), 14);
    const CallMediaSample sampleBack = callSampleFrom(samplePayload);
    QVERIFY(!sampleBack.roundTripMs);
    QCOMPARE(sampleBack.bytesSent, 1000);
    QCOMPARE(sampleBack.videoFlowSummary(), sample.videoFlowSummary());
    QCOMPARE(sampleBack.protocol, QStringLiteral("udp"));
}

void TestCallWindowTransport::proxyFallsBackBeforeAnswer()
{
    ManualClock clock;
    FakeWindowHost host;
    host.rule = [](const WindowCall&) { return WindowReply::noHandler(); };
    MultiWindowCallWindowTransport transport(host.windows, clock);
    // Looks into the engine that the proxy owns once the factory has returned it. The pointer is
    // valid as long as the proxy lives and stays null until the factory runs.
    CountingEngine* local = nullptr;
    int made = 0;
    CallWindowMediaEngine proxy(transport, [&] {
        ++made;
        auto engine = std::make_unique<CountingEngine>();
        local = engine.get();
        return engine;
    });
    transport.plan(windowFor());
    const auto open = runVoid(proxy.open(true));
    // Runs past the 15 s for which the transport keeps trying a window without a handler. Until
    // then the proxy's open() is still pending and there is no fallback to see.
    advance(clock, 15'500, 100);
    // The caller sees a plain success: the proxy catches the delivery failure and repeats the same
    // open() on the in-process engine, which records it exactly once.
    QVERIFY(open->done && !open->error);
    QVERIFY(proxy.fellBack());
    QCOMPARE(made, 1);
    QCOMPARE(local->ops, QStringList { QStringLiteral("open") });
    // Every later operation of the call goes in-process too, without asking the window.
    const int asked = host.count(QStringLiteral("setup")) + host.count(QStringLiteral("media"));
    const auto offer = run(proxy.createOffer(true));
    advance(clock, 50);
    QCOMPARE(offer->value.value_or(QString()), QStringLiteral("v=0 local"));
    QCOMPARE(host.count(QStringLiteral("setup")) + host.count(QStringLiteral("media")), asked);
    QVERIFY(!transport.target()); // closed

    // The next call tries the window again, and falls back onto the same engine.
    transport.plan(windowFor(QStringLiteral("call-2")));
    const auto again = runVoid(proxy.open(false));
    advance(clock, 15'500, 100);
    QVERIFY(again->done);
    QCOMPARE(made, 1);
    // Counts the "open" entries instead of comparing the whole list, because the engine is the
    // same one as before and its record already holds the first call's operations.
    QCOMPARE(local->ops.count(QStringLiteral("open")), 2);
}

void TestCallWindowTransport::proxyKeepsWindowOnCommandError()
{
    ManualClock clock;
    FakeWindowHost host;
    // Media operations all travel under the one channel method "media", with the operation's own
    // name in the "method" argument. The rule therefore has to look at both to script a single
    // operation.
    host.rule = [](const WindowCall& call) {
        if (call.method == u"media"
            && call.args.value(QStringLiteral("method")) == QStringLiteral("open")) {
            return WindowReply::error(QStringLiteral("camera"));
        }
        if (call.method == u"media"
            && call.args.value(QStringLiteral("method")) == QStringLiteral("startScreenShare")) {
            return WindowReply::answer(QStringLiteral("microphone"));
        }
        return WindowReply::answer();
    };
    MultiWindowCallWindowTransport transport(host.windows, clock);
    int made = 0;
    CallWindowMediaEngine proxy(transport, [&] {
        ++made;
        return std::make_unique<CountingEngine>();
    });
    transport.plan(windowFor());
    const auto open = runVoid(proxy.open(true));
    advance(clock, 100);
    QVERIFY(open->done);
    QVERIFY(open->errorText().startsWith(QStringLiteral("CallWindowCommandFailed(open")));
    // A refused "open" shows that the window is alive, so the error goes to the caller. The proxy
    // makes no in-process engine and sends no "bye"; falling back here would leave two sides
    // handling one call's media.
    QVERIFY(!proxy.fellBack());
    QCOMPARE(made, 0);
    QCOMPARE(host.count(QStringLiteral("bye")), 0);

    const auto share = run(proxy.startScreenShare(QStringLiteral("screen:0"), true));
    advance(clock, 100);
    // The window names the audio route as text. The default in value_or() differs from the
    // expected route, so a missing reply fails the check, and a name that is not known reads as
    // `off`.
    QCOMPARE(share->value.value_or(ScreenShareAudioRoute::off), ScreenShareAudioRoute::microphone);
    QCOMPARE(callWindowAudioRouteOf(QStringLiteral("nonsense")), ScreenShareAudioRoute::off);
    // The switches return before the window answers; they still arrive.
    proxy.setMicrophoneEnabled(false);
    advance(clock, 100);
    const QList<WindowCall> media = host.of(QStringLiteral("media"));
    QCOMPARE(media.last().args.value(QStringLiteral("method")).toString(),
        QStringLiteral("setMicrophoneEnabled"));
}

void TestCallWindowTransport::proxyReportsLostWindowOnce()
{
    ManualClock clock;
    FakeWindowHost host;
    bool gone = false;
    // The ping gets no handler either once `gone` is set, so the loss is settled soon after the
    // first failed command and 1 s of fake time is enough.
    host.rule = [&](const WindowCall&) {
        return gone ? WindowReply::noHandler() : WindowReply::answer();
    };
    MultiWindowCallWindowTransport transport(host.windows, clock);
    CallWindowMediaEngine proxy(transport, [] { return std::make_unique<CountingEngine>(); });
    int lost = 0;
    proxy.onWindowLost = [&] { ++lost; };
    transport.plan(windowFor());
    const auto open = runVoid(proxy.open(true));
    advance(clock, 100);
    QVERIFY(open->done && !open->error);

    gone = true;
    const auto sample = run(proxy.sampleStats());
    advance(clock, 1000);
    // A sample that meets the lost window ends with an empty value and no error. Its empty
    // protocol shows that the request was not repeated on the in-process engine, which would have
    // answered "local". The loss is reported through onWindowLost instead.
    QVERIFY(sample->done && sample->value);
    QVERIFY(!sample->value->roundTripMs);
    QVERIFY(sample->value->protocol.isEmpty());
    QCOMPARE(lost, 1);
    // Later operations run in-process until the next call; no second report.
    const auto offer = run(proxy.createOffer(true));
    advance(clock, 100);
    QVERIFY(offer->value);
    QCOMPARE(lost, 1);
}

void TestCallWindowTransport::proxyEvents()
{
    ManualClock clock;
    FakeWindowHost host;
    MultiWindowCallWindowTransport transport(host.windows, clock);
    CallWindowMediaEngine proxy(transport, [] { return std::make_unique<CountingEngine>(); });
    int local = 0;
    int remote = 0;
    QList<QJsonObject> candidates;
    QString failed;
    proxy.onLocalStream = [&] { ++local; };
    proxy.onRemoteStream = [&] { ++remote; };
    proxy.onIceCandidate = [&](const QJsonObject& c) { candidates << c; };
    proxy.onConnectionFailed = [&](const CallMediaException& e) { failed = e.message(); };

    // Events are passed straight to the proxy with no call planned, because handling a report
    // needs neither a target nor an open window. Each stream event both calls its callback and
    // sets the flag that the proxy answers from.
    proxy.handleEvent(QStringLiteral("local_stream"), {});
    proxy.handleEvent(QStringLiteral("remote_stream"), {});
    QCOMPARE(local, 1);
    QCOMPARE(remote, 1);
    QVERIFY(proxy.hasLocalStream() && proxy.hasRemoteStream());
    proxy.handleEvent(QStringLiteral("ice_candidate"),
        { { QStringLiteral("candidate"),
            QVariantMap { { QStringLiteral("candidate"), QStringLiteral("a=1") } } } });
    // A candidate that is a text and not a map is dropped without calling the callback, so the
    // list still holds the one valid entry.
    proxy.handleEvent(QStringLiteral("ice_candidate"),
        { { QStringLiteral("candidate"), QStringLiteral("text") } });
    QCOMPARE(candidates.size(), 1);
    // The event carries no message of its own, so the proxy supplies a default text for the
    // failure.
    proxy.handleEvent(QStringLiteral("connection_failed"), {});
    QCOMPARE(failed, QStringLiteral("通话窗报告连接失败"));
    // A share the window's engine ended on its own reaches the controller's side.
    QSignalSpy ended(&proxy, &CallMediaEngine::screenShareEnded);
    proxy.handleEvent(QStringLiteral("screen_share_ended"), {});
    QCOMPARE(ended.count(), 1);
    proxy.handleEvent(QStringLiteral("capabilities"),
        { { QStringLiteral("supportsScreenShare"), true },
            { QStringLiteral("iceServersDescription"),
                QVariantList { QStringLiteral("stun a") } } });
    QVERIFY(proxy.supportsScreenShare());
    QCOMPARE(proxy.iceServersDescription(), QStringList { QStringLiteral("stun a") });
    // A second report with other keys. The server list it leaves out is kept from the first
    // report, whereas the missing `supportsScreenShare` reads as false, so a report has to repeat
    // that flag for it to stay on.
    proxy.handleEvent(
        QStringLiteral("capabilities"), { { QStringLiteral("hasLocalVideo"), true } });
    QCOMPARE(proxy.iceServersDescription(), QStringList { QStringLiteral("stun a") });
    QVERIFY(proxy.hasLocalVideo());
    QVERIFY(!proxy.supportsScreenShare());
}

void TestCallWindowTransport::listenerRoutesReports()
{
    Messenger messenger;
    QStringList seen;
    CallWindowListener listener(messenger.app(),
        { [&](const QString& e, const QVariantMap&) { seen << QStringLiteral("event:") + e; },
            [&](const QString& a, const QVariantMap&) { seen << QStringLiteral("action:") + a; } });
    // Awaited before anything is sent, so the listener's handler is in place when the first report
    // comes from the other end.
    await(listener.attach());
    // Plays the call window: it sends on the messenger's host end what the listener receives on
    // the app end.
    MethodChannel window(callwindow::kEventsChannel, messenger.host());
    const auto send = [&](const QString& method, const QVariant& args) {
        return await(window.invokeMethod(method, args));
    };
    QCOMPARE(send(QStringLiteral("media_event"),
                 QVariantMap { { QStringLiteral("event"), QStringLiteral("connected") } }),
        QVariant(QVariantMap { { QStringLiteral("ok"), true } }));
    send(QStringLiteral("action"),
        QVariantMap { { QStringLiteral("action"), QStringLiteral("hangup") } });
    // An action without a name and arguments that are not a map are both accepted without an
    // exception, but reach no callback; `seen` must hold just the two well-formed reports.
    send(QStringLiteral("action"), QVariantMap {});
    send(QStringLiteral("action"), QStringLiteral("not a map"));
    QCOMPARE(
        seen, (QStringList { QStringLiteral("event:connected"), QStringLiteral("action:hangup") }));
    // A method the listener doesn't know must come back to the sender as MissingPluginException,
    // not as a silent success, so the sender can tell that nobody handled it.
    bool refused = false;
    try {
        send(QStringLiteral("other"), QVariant());
    } catch (const MissingPluginException&) {
        refused = true;
    }
    QVERIFY(refused);
}

VT_TEST_GUILESS_MAIN(TestCallWindowTransport)
#include "test_call_window_transport.moc"
