/*
 * Stands in for the host side of the multi-window channel and gives tests handles on tasks that
 * are still running. A request sent through `windows` crosses `m_messenger` to `handle()`, which
 * either creates a window or unpacks the call wrapped inside an `invoke`, records it and lets
 * `rule` pick the reply. Tests set `rule` or `failCreate` before the request they should affect,
 * then read `launches` and `calls`. `run()` and `runVoid()` start a task and return shared state
 * that the test can poll, since a call answered with `never` would block a plain await.
 */
#pragma once

// The host's multi-window channel as a script: windows are made on request and each call on
// a window's channel is answered by the test's rule (a reply, an error, no handler, or never).
#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/channel/method_codec.h"
#include "core/platform/multi_window.h"

#include <QCoroSignal>
#include <QObject>

#include <functional>
#include <memory>

namespace vt::test {

// What a window does with one call.
struct WindowReply {
    enum class Kind { answer, error, noHandler, never };
    Kind kind = Kind::answer;
    QVariant value;
    QString code;

    static WindowReply answer(QVariant v = {}) { return { Kind::answer, std::move(v), {} }; }
    static WindowReply error(QString c) { return { Kind::error, {}, std::move(c) }; }
    static WindowReply noHandler() { return { Kind::noHandler, {}, {} }; }
    static WindowReply never() { return { Kind::never, {}, {} }; }
};

struct WindowCall {
    qint64 id = 0;
    QString channel;
    QString method;
    QVariantMap args;
};

class Silence : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void never();
};

class FakeWindowHost : public QObject {
    Q_OBJECT
public:
    using Rule = std::function<WindowReply(const WindowCall&)>;

    FakeWindowHost()
        : m_channel(MultiWindow::kChannel, m_messenger.host())
        , windows(m_messenger.app())
    {
        m_channel.setMethodCallHandler([this](MethodCall call) { return handle(std::move(call)); });
    }

    // Looked up afresh for each invoke, so a test can swap it between calls; the default answers
    // success with a null value.
    Rule rule = [](const WindowCall&) { return WindowReply::answer(); };
    QStringList launches;
    QList<WindowCall> calls;
    bool failCreate = false;

    [[nodiscard]] int count(const QString& method) const
    {
        int n = 0;
        for (const WindowCall& c : calls) {
            n += c.method == method ? 1 : 0;
        }
        return n;
    }
    [[nodiscard]] QList<WindowCall> of(const QString& method) const
    {
        QList<WindowCall> out;
        for (const WindowCall& c : calls) {
            if (c.method == method) {
                out << c;
            }
        }
        return out;
    }

private:
    QCoro::Task<MethodResult> handle(MethodCall call)
    {
        const QVariantMap args = call.arguments.toMap();
        if (call.method == u"create") {
            if (failCreate) {
                co_return MethodResult::error(QStringLiteral("bad_args"), QStringLiteral("no"));
            }
            launches << args.value(QStringLiteral("arg")).toString();
            // The id is the list size after the append: the first window gets 1, the second 2. A
            // create refused by `failCreate` returns earlier and uses up no id.
            co_return MethodResult::success(qint64(launches.size()));
        }
        if (call.method != u"invoke") {
            co_return MethodResult::notImplemented();
        }
        const MethodCall inner
            = MethodCodec::decodeMethodCall(args.value(QStringLiteral("message")).toByteArray());
        WindowCall seen { args.value(QStringLiteral("id")).toLongLong(),
            args.value(QStringLiteral("channel")).toString(), inner.method,
            inner.arguments.toMap() };
        // Recorded before the rule runs, so a rule that counts calls already sees the current one:
        // `count()` gives 1 on the first call of a method.
        calls << seen;
        const WindowReply reply = rule(seen);
        switch (reply.kind) {
        case WindowReply::Kind::answer:
            // Two layers: the outer success says the window was reached, the encoded inner result
            // is what its handler said. An `error` reply is therefore still an outer success,
            // while `noHandler` fails the outer call itself.
            co_return MethodResult::success(
                MethodCodec::encodeResult(MethodResult::success(reply.value)));
        case WindowReply::Kind::error:
            co_return MethodResult::success(
                MethodCodec::encodeResult(MethodResult::error(reply.code, reply.code)));
        case WindowReply::Kind::noHandler:
            co_return MethodResult::error(QStringLiteral("NO_HANDLER"), seen.channel);
        case WindowReply::Kind::never: {
            // Lives in the coroutine frame and nobody emits its signal, so the call stays
            // suspended here and its sender gets no reply.
            auto silence = std::make_unique<Silence>();
            co_await qCoro(silence.get(), &Silence::never);
            co_return MethodResult::notImplemented();
        }
        }
        co_return MethodResult::notImplemented();
    }

    Messenger m_messenger;
    MethodChannel m_channel;

public:
    // Declared after `m_messenger` because members are built in declaration order and this one
    // takes `m_messenger.app()`.
    MultiWindow windows;
};

// A task that runs while the test moves the clock; its outcome is read afterwards.
template <typename T> struct Running {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;

    [[nodiscard]] QString errorText() const
    {
        // Empty text means no exception was stored; one not derived from `std::exception` passes
        // on to the caller.
        if (!error) {
            return {};
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

template <typename T> std::shared_ptr<Running<T>> run(QCoro::Task<T> task)
{
    auto out = std::make_shared<Running<T>>();
    // Task and state go in as parameters, which the coroutine frame keeps; captures would die with
    // the temporary lambda at the first suspension.
    [](QCoro::Task<T> t, std::shared_ptr<Running<T>> r) -> QCoro::Task<> {
        try {
            r->value = co_await std::move(t);
        } catch (...) {
            r->error = std::current_exception();
        }
        // Set last, so once `done` is true either `value` or `error` is filled.
        r->done = true;
    }(std::move(task), out);
    return out;
}

inline std::shared_ptr<Running<bool>> runVoid(QCoro::Task<> task)
{
    auto out = std::make_shared<Running<bool>>();
    [](QCoro::Task<> t, std::shared_ptr<Running<bool>> r) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            // A void task has no result, so `true` marks normal completion; after an exception
            // `value` stays empty.
            r->value = true;
        } catch (...) {
            r->error = std::current_exception();
        }
        r->done = true;
    }(std::move(task), out);
    return out;
}

} // namespace vt::test
