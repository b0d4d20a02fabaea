/*
 * Opens, feeds and closes a separate call window over a method channel, and takes that window's
 * reports in the other direction. A media command goes through ensureOpen, which waits for a
 * target and opens or reuses the window, then sendSetup, then the command itself, repeated while
 * it provably never arrived. plan must supply a target before a window can open, and closeWindow
 * clears target, window, creation and setup together. Requests to the window run in call, which
 * races the reply against a timer on a CallWindowWait. The listener at the end routes incoming
 * events and actions to two callbacks.
 */
#include "domain/call/call_window_transport.h"

#include "core/channel/channel_errors.h"
#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/platform/multi_window.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "data/media/call_media_engine.h"

#include <QCoroSignal>

namespace vt {

// One awaited outcome shared by everyone who waits for it: a window creation, or a call
// racing its time limit.
class CallWindowWait : public QObject {
    Q_OBJECT
public:
    void finish(QVariant value, std::exception_ptr error = {})
    {
        // The first outcome wins: with a 10,000 ms limit, a reply at 9,990 ms settles the wait and
        // the timer's later finish is dropped here.
        if (m_settled) {
            return;
        }
        // Flag and outcome are stored before the signal, because a waiter resumed by it reads them
        // straight away.
        m_settled = true;
        m_value = std::move(value);
        m_error = std::move(error);
        Q_EMIT settled();
    }
    [[nodiscard]] bool isSettled() const { return m_settled; }
    [[nodiscard]] const QVariant& value() const { return m_value; }
    [[nodiscard]] const std::exception_ptr& error() const { return m_error; }

Q_SIGNALS:
    void settled();

private:
    bool m_settled = false;
    QVariant m_value;
    std::exception_ptr m_error;
};

namespace {

const QString kTransportTag = QStringLiteral("[通话窗口]");

// An exception_ptr can only be inspected by rethrowing it, so the test runs inside the handler.
// `error` must not be null; anything not derived from std::exception counts as no match.
template <typename Test> bool errorIs(const std::exception_ptr& error, Test test)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return test(e);
    } catch (...) {
        return false;
    }
}

std::shared_ptr<CallWindowWait> makeWait()
{
    // The last reference may be dropped while settled() is still being emitted, so deletion is
    // deferred to the event loop.
    return std::shared_ptr<CallWindowWait>(
        new CallWindowWait, [](CallWindowWait* w) { w->deleteLater(); });
}

// Taking the pointer by value keeps the object alive in the coroutine frame while it is suspended.
QCoro::Task<> wait(std::shared_ptr<CallWindowWait> w)
{
    // settled() fires once. Waiting for it after the outcome is in would never end.
    if (!w->isSettled()) {
        co_await qCoro(w.get(), &CallWindowWait::settled);
    }
}

// The call itself; its outcome settles `race` unless the time limit did first.
QCoro::Task<> relay(QPointer<MultiWindow> windows, qint64 id, QString method, QVariant args,
    std::shared_ptr<CallWindowWait> race)
{
    try {
        // The component may be gone by the time this runs. Throwing turns that into an ordinary
        // outcome of the race.
        if (!windows) {
            throw MissingPluginException("no multi-window component");
        }
        const QString channel = callwindow::kWindowChannel;
        QVariant reply = co_await windows->invokeMethod(id, channel, method, args);
        race->finish(std::move(reply));
    } catch (...) {
        race->finish({}, std::current_exception());
    }
}

} // namespace

MultiWindowCallWindowTransport::MultiWindowCallWindowTransport(
    MultiWindow& windows, Clock& clock, qint64 deadlineMs, QObject* parent)
    : CallWindowTransport(parent)
    , m_windows(windows)
    , m_clock(clock)
    , m_deadlineMs(deadlineMs)
{
}

MultiWindowCallWindowTransport::~MultiWindowCallWindowTransport() = default;

void MultiWindowCallWindowTransport::plan(CallWindowSpec planned)
{
    // A new token means the window must get the setup again, even if the same window stays open.
    // With window 7 set up for token "a", planning "b" clears the mark, so the next command sends
    // setup to 7 first; planning "a" again keeps it.
    if (!m_target || m_target->token != planned.token) {
        m_setUp.reset();
    }
    m_target = std::move(planned);
    spawn(openEarly(), kTransportTag);
}

OwnedTask<> MultiWindowCallWindowTransport::openEarly()
{
    try {
        co_await ensureOpen();
    } catch (...) {
        // The failure ends here, since no caller waits on the early opening; invokeMedia calls
        // ensureOpen again and reports its own error.
        log::line(QStringLiteral("[通话窗口] 提前开窗失败（第一枪媒体指令会再试一次）：")
            + callMediaErrorText(std::current_exception()));
    }
}

QCoro::Task<qint64> MultiWindowCallWindowTransport::ensureOpen()
{
    // Plain tasks, here and in create, sendSetup and invokeMedia: a media command of the call
    // waits on them, and always gets its answer or a failure it can read, also when the
    // transport went meanwhile; the guards mark what only a living transport does.
    QPointer<MultiWindowCallWindowTransport> self(this);
    if (!m_target) {
        // closeWindow leaves m_answered set, so a late command of a finished call fails at once
        // instead of waiting for a target. beginCall clears it, and then the wait below applies.
        if (m_answered) {
            throw CallWindowCallEnded();
        }
        // With the default limit of 15,000 ms and a poll every 50 ms, this looks about 300 times
        // at most before giving up.
        const qint64 end = m_clock.nowMs() + m_deadlineMs;
        while (self && !m_target && m_clock.nowMs() < end) {
            co_await m_clock.sleep(kTargetPollMs);
        }
        if (!self || !m_target) {
            throw CallMediaException(QStringLiteral("还没有通话窗口的目标（对端信息没到）"));
        }
    }
    if (m_window) {
        co_return *m_window;
    }
    // Callers that arrive during a creation share it.
    std::shared_ptr<CallWindowWait> creation = m_creation;
    if (!creation) {
        creation = makeWait();
        m_creation = creation;
        // Plain: callers share the creation and wait on it, so it ends also when the transport
        // went.
        spawn(this, create(creation), kTransportTag);
    }
    co_await wait(creation);
    // closeWindow may have dropped this creation and a newer one may have taken its place, so only
    // the own one is cleared. Clearing it after a failure lets the next caller try again.
    if (self && m_creation == creation) {
        m_creation.reset();
    }
    if (creation->error()) {
        std::rethrow_exception(creation->error());
    }
    co_return creation->value().toLongLong();
}

QCoro::Task<> MultiWindowCallWindowTransport::create(std::shared_ptr<CallWindowWait> creation)
{
    // The creation is finished whatever happens: callers share it and wait on it.
    QPointer<MultiWindowCallWindowTransport> self(this);
    try {
        if (!m_target) {
            throw CallMediaException(QStringLiteral("还没有通话窗口的目标（对端信息没到）"));
        }
        // A window about to be made has not answered yet, so failures before its first reply are
        // not reported as a lost window.
        m_answered = false;
        // A copy, because m_target can be replaced or cleared while the creation is awaited.
        const CallWindowSpec planned = *m_target;
        const QString launch = planned.toArgs().encode();
        const qint64 id = co_await m_windows.create(launch);
        if (!self) {
            creation->finish(id);
            co_return;
        }
        // closeWindow resets m_creation, so a mismatch shows that this window is no longer wanted.
        if (m_creation != creation) {
            // Closed while it was being made: the new window goes at once.
            // Plain: the window made too late is told to go whatever becomes of the transport.
            spawn(this, sayBye(id), kTransportTag);
            creation->finish({}, std::make_exception_ptr(CallWindowCallEnded()));
            co_return;
        }
        // Stored before the waiters wake: one of them clears m_creation, and a caller arriving
        // then must find the window or it would open a second one.
        m_window = id;
        log::line(QStringLiteral("[通话窗口] 开了通话窗：%1（视频=%2）")
                      .arg(planned.peerName,
                          planned.video ? QStringLiteral("true") : QStringLiteral("false")));
        creation->finish(id);
    } catch (...) {
        creation->finish({}, std::current_exception());
    }
}

// Waits for whichever comes first, the reply or the limit. A timeout does not stop the request,
// which may still run in the window; its late reply is ignored.
QCoro::Task<QVariant> MultiWindowCallWindowTransport::call(
    qint64 id, QString method, QVariant args, qint64 timeoutMs)
{
    std::shared_ptr<CallWindowWait> race = makeWait();
    // The timer holds a plain pointer, not a shared one, so a pending timer does not keep the race
    // alive; the race is also passed as its context object.
    m_clock.singleShot(timeoutMs, race.get(), [r = race.get(), method, timeoutMs] {
        r->finish({}, std::make_exception_ptr(CallWindowTimeout(method, timeoutMs)));
    });
    // Null owner: it settles the race whatever goes first, so no caller is left waiting.
    spawn(nullptr, relay(QPointer<MultiWindow>(&m_windows), id, method, std::move(args), race),
        kTransportTag);
    co_await wait(race);
    if (race->error()) {
        std::rethrow_exception(race->error());
    }
    co_return race->value();
}

QCoro::Task<> MultiWindowCallWindowTransport::sendSetup(qint64 id)
{
    // One setup per window and call is enough. Without a target there is nothing to send.
    if (m_setUp == id || !m_target) {
        co_return;
    }
    QPointer<MultiWindowCallWindowTransport> self(this);
    // The whole ICE list, TURN accounts included, goes only over the channel.
    const QVariantMap setup { { QStringLiteral("token"), m_target->token },
        { QStringLiteral("iceServers"), m_target->iceServers.toVariantList() } };
    const QString method = QStringLiteral("setup");
    co_await call(id, method, setup, kMediaTimeoutMs);
    // Marked only after the window replied. A failed setup throws past this line, so the next
    // attempt sends it again.
    if (self) {
        m_setUp = id;
    }
}

QCoro::Task<QVariant> MultiWindowCallWindowTransport::invokeMedia(QString method, QVariantMap args)
{
    QPointer<MultiWindowCallWindowTransport> self(this);
    const qint64 id = co_await ensureOpen();
    // The limit covers the retries, not the opening, and is checked only before another attempt.
    // With the defaults, a check at 14,600 ms passes and the retry starts at 14,900; its setup and
    // command may then take 10,000 ms each, so it can end near 34,900.
    const qint64 deadline = m_clock.nowMs() + m_deadlineMs;
    const QVariantMap message { { QStringLiteral("method"), method },
        { QStringLiteral("args"), args } };
    for (;;) {
        std::exception_ptr failure;
        try {
            // Inside the try, so a failed setup is sorted by the same rules as a failed command.
            co_await sendSetup(id);
            const QString media = QStringLiteral("media");
            QVariant reply = co_await call(id, media, message, kMediaTimeoutMs);
            if (self) {
                m_answered = true;
            }
            co_return reply;
        } catch (...) {
            // Kept for after the handler, because co_await is not allowed inside a catch block.
            failure = std::current_exception();
        }
        if (!self) {
            std::rethrow_exception(failure);
        }
        // The window was reached and answered with an error, so sending again would not help; the
        // caller gets that error under the media command's name.
        if (!errorIs(failure, [](const std::exception& e) { return isCallWindowUnreachable(e); })) {
            throw CallWindowCommandFailed(method, callMediaErrorText(failure));
        }
        const bool timedOut = errorIs(failure,
            [](const std::exception& e) { return dynamic_cast<const CallWindowTimeout*>(&e); });
        // A window that answered before may be closed or only briefly unreachable, and a ping
        // tells which. After a timeout the ping is skipped, since the command is not sent again
        // anyway.
        if (m_answered && !timedOut) {
            const bool answers = co_await alive();
            if (!self || !answers) {
                log::line(
                    QStringLiteral("[通话窗口] 媒体指令 %1：那颗窗已经被关掉了（✕）").arg(method));
                throw CallWindowLost(method);
            }
        }
        // Only a command that never reached the window goes again: one that timed out may
        // still run there, and running it twice would make a second offer or track.
        const bool neverReached
            = errorIs(failure, [](const std::exception& e) { return callWindowNeverReached(e); });
        if (neverReached && m_clock.nowMs() < deadline) {
            co_await m_clock.sleep(kRetryMs);
            if (!self) {
                throw CallWindowLost(method);
            }
            continue;
        }
        log::line(QStringLiteral("[通话窗口] 媒体指令 %1 一直没送到：").arg(method)
            + callMediaErrorText(failure));
        if (m_answered) {
            // The window that carried this call stopped answering: the call cannot go on
            // silently in this window's place.
            throw CallWindowLost(method);
        }
        // No media reply has come in this call, so this is reported as a general media failure and
        // not as a lost window.
        throw CallMediaException(
            QStringLiteral("通话窗口没有应答（%1）").arg(method), callMediaErrorText(failure));
    }
}

QCoro::Task<bool> MultiWindowCallWindowTransport::alive()
{
    return plainTask(ping(), false);
}

// Any failure within 800 ms counts as gone, and the window is then forgotten so that the next
// ensureOpen makes a new one.
OwnedTask<bool> MultiWindowCallWindowTransport::ping()
{
    if (!m_window) {
        co_return false;
    }
    const qint64 id = *m_window;
    std::exception_ptr failure;
    try {
        const QString ping = QStringLiteral("ping");
        const QVariant none;
        co_await call(id, ping, none, kPingTimeoutMs);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    log::line(QStringLiteral("[通话窗口] 那颗窗叫不出来了，当作已经关掉：")
        + callMediaErrorText(failure));
    // During the wait the window may have been replaced; a newer id must not be forgotten because
    // the old one is silent.
    if (m_window == id) {
        m_window.reset();
    }
    co_return false;
}

QCoro::Task<bool> MultiWindowCallWindowTransport::showWindow()
{
    if (!m_window) {
        co_return false;
    }
    try {
        co_return co_await m_windows.show(*m_window);
    } catch (const std::exception& e) {
        log::line(
            QStringLiteral("[通话窗口] 把通话窗叫到前面失败：") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<> MultiWindowCallWindowTransport::pushState(QVariantMap payload)
{
    if (!m_window || !m_target) {
        co_return;
    }
    // Replaces any "token" already in the payload, so the state carries the current target's
    // token.
    payload.insert(QStringLiteral("token"), m_target->token);
    try {
        const QString state = QStringLiteral("state");
        const qint64 id = *m_window;
        co_await call(id, state, payload, kStateTimeoutMs);
    } catch (const std::exception& e) {
        // A lost state push is only logged, so it cannot fail the call.
        log::line(
            QStringLiteral("[通话窗口] 推状态没推过去（忽略）：") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> MultiWindowCallWindowTransport::closeWindow()
{
    const std::optional<qint64> window = m_window;
    // Everything is cleared before the goodbye, which can take 1,200 ms, so commands arriving
    // meanwhile do not use the closing window. Resetting m_creation also makes a creation still
    // under way dismiss its window.
    m_window.reset();
    m_target.reset();
    m_creation.reset();
    m_setUp.reset();
    if (window) {
        const qint64 id = *window;
        co_await sayBye(id);
    }
}

// Takes the id as an argument because both callers use it for a window that m_window does not
// hold.
QCoro::Task<> MultiWindowCallWindowTransport::sayBye(qint64 id)
{
    try {
        const QString bye = QStringLiteral("bye");
        const QVariant none = QVariantMap();
        co_await call(id, bye, none, kByeTimeoutMs);
    } catch (const std::exception& e) {
        log::line(
            QStringLiteral("[通话窗口] 说再见没送到（忽略）：") + QString::fromUtf8(e.what()));
    }
}

// --- Listener -----------------------------------------------------------------------------

CallWindowListener::CallWindowListener(MessengerEnd* end, CallWindowSink sink, QObject* parent)
    : QObject(parent)
    , m_end(end)
    , m_sink(std::move(sink))
{
}

CallWindowListener::~CallWindowListener() = default;

QCoro::Task<> CallWindowListener::attach()
{
    if (!m_end) {
        throw MissingPluginException("the engine has no messenger");
    }
    // The channel is made once and kept through detach, so attaching again only installs the
    // handler.
    if (!m_channel) {
        m_channel = new MethodChannel(callwindow::kEventsChannel, m_end, this);
    }
    QPointer<CallWindowListener> self(this);
    // The guard lets a handler that outlives the listener answer "not implemented" instead of
    // touching a dead object.
    m_channel->setSyncMethodCallHandler([self](const MethodCall& call) {
        return self ? self->answer(call) : MethodResult::notImplemented();
    });
    co_return;
}

QCoro::Task<> CallWindowListener::detach()
{
    try {
        if (m_channel) {
            m_channel->clearMethodCallHandler();
        }
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话窗口] 摘线失败（忽略）：") + QString::fromUtf8(e.what()));
    }
    co_return;
}

MethodResult CallWindowListener::answer(const MethodCall& call) const
{
    const bool isEvent = call.method == u"media_event";
    if (!isEvent && call.method != u"action") {
        log::line(QStringLiteral("[通话窗口] 主窗口不认识这个调用：") + call.method);
        return MethodResult::notImplemented();
    }
    // Arguments of another type become an empty map, which leaves the kind empty and skips the
    // callback.
    const QVariantMap args = call.arguments.typeId() == QMetaType::QVariantMap
        ? call.arguments.toMap()
        : QVariantMap();
    const QVariant kindValue
        = args.value(isEvent ? QStringLiteral("event") : QStringLiteral("action"));
    const QString kind
        = kindValue.typeId() == QMetaType::QString ? kindValue.toString() : QString();
    if (!kind.isEmpty()) {
        const auto& callback = isEvent ? m_sink.onEvent : m_sink.onAction;
        if (callback) {
            // The callback gets the whole map. For "action" with {"action": "x", "token": "t"},
            // onAction receives "x" and both entries; comparing the token is left to it.
            callback(kind, args);
        }
    }
    // Success says that the method is known, not that a callback ran: an empty kind or an unset
    // callback gets the same reply.
    return MethodResult::success(QVariantMap { { QStringLiteral("ok"), true } });
}

} // namespace vt

#include "call_window_transport.moc"
