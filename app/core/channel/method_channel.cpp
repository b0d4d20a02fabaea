/*
 * Puts method calls and typed results on top of a messenger end's raw bytes. Outgoing,
 * invokeMethod encodes the call, sends it and lets valueOfReply turn the reply into a value or an
 * exception. Incoming, the function registered on the end passes each message to answer(), which
 * decodes it, awaits the handler and encodes the result. Handler failures cross as error results,
 * so the caller on the other side sees them as PlatformException.
 */
#include "core/channel/method_channel.h"

#include "core/channel/channel_errors.h"
#include "core/channel/messenger.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

namespace vt {

namespace {

// Gives a plain handler the coroutine form. What it throws comes out at the await in answer() and
// is mapped like any other handler's failure.
QCoro::Task<MethodResult> runSync(MethodChannel::SyncHandler handler, MethodCall call)
{
    co_return handler(call);
}

// The name is passed as a copy, so the log line after the wait does not read the channel object.
OwnedTask<> runPost(MethodChannel* channel, QString name, QString method, QVariant args)
{
    try {
        co_await channel->invokeMethod(method, args);
    } catch (const std::exception& e) {
        log::info(u"[通道]", name + QChar(' ') + method, QString::fromUtf8(e.what()));
    }
}

} // namespace

MethodChannel::MethodChannel(QString name, MessengerEnd* end, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_end(end)
{
}

MethodChannel::~MethodChannel()
{
    // The registered function does not refer to this object, so it would go on answering calls if
    // it were left on the end.
    clearMethodCallHandler();
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments)
{
    if (!m_end) {
        throw MissingPluginException("channel " + m_name.toStdString() + " has no messenger");
    }
    // Copied before the wait: after it only locals and the static valueOfReply are used, so the
    // channel may be destroyed while the reply is pending.
    const QString channelName = m_name;
    QByteArray message = MethodCodec::encodeMethodCall(MethodCall { method, arguments });
    QPointer<MessengerEnd> end = m_end;
    std::optional<QByteArray> reply = co_await end->send(channelName, std::move(message));
    co_return valueOfReply(channelName + QStringLiteral(" / ") + method, reply);
}

QVariant MethodChannel::valueOfReply(
    const QString& callName, const std::optional<QByteArray>& reply)
{
    const std::string where = callName.toStdString();
    // No reply means that nothing answered, which is different from a reply that arrived but
    // cannot be decoded.
    if (!reply) {
        throw MissingPluginException("no handler for " + where);
    }
    MethodResult result;
    try {
        result = MethodCodec::decodeResult(*reply);
    } catch (const CodecError& e) {
        throw PlatformException(QStringLiteral("malformed"), QString::fromUtf8(e.what()));
    }
    switch (result.kind) {
    case MethodResult::Kind::Success:
        return result.value;
    case MethodResult::Kind::Error:
        throw PlatformException(result.code, result.message, result.details);
    case MethodResult::Kind::NotImplemented:
        break;
    }
    throw MissingPluginException("not implemented: " + where);
}

void MethodChannel::post(const QString& method, const QVariant& arguments)
{
    spawn(runPost(this, m_name, method, arguments), QStringLiteral("[通道]"));
}

QCoro::Task<QByteArray> MethodChannel::answer(Handler handler, QByteArray message)
{
    MethodCall call;
    try {
        call = MethodCodec::decodeMethodCall(message);
    } catch (const CodecError& e) {
        co_return MethodCodec::encodeResult(
            MethodResult::error(QStringLiteral("malformed"), QString::fromUtf8(e.what())));
    }
    MethodResult result;
    try {
        // This catch order matters: PlatformException is also a std::exception, and the general
        // branch would replace its code with "error" and lose its details.
        result = co_await handler(std::move(call));
    } catch (const PlatformException& e) {
        result = MethodResult::error(e.code(), e.message(), e.details());
    } catch (const std::exception& e) {
        result = MethodResult::error(QStringLiteral("error"), QString::fromUtf8(e.what()));
    }
    // The handler may return a value the codec cannot carry. The substitute error holds only
    // strings, so the caller still gets a reply.
    try {
        co_return MethodCodec::encodeResult(result);
    } catch (const CodecError& e) {
        co_return MethodCodec::encodeResult(
            MethodResult::error(QStringLiteral("unencodable"), QString::fromUtf8(e.what())));
    }
}

void MethodChannel::setMethodCallHandler(Handler handler)
{
    if (!m_end) {
        return;
    }
    // The function owns the handler and captures no channel pointer; answer() gets its own copy,
    // so a call in progress outlasts a change of handler. An end keeps one handler per name, and a
    // later one replaces it.
    m_end->setHandler(m_name, [handler = std::move(handler)](QByteArray message) {
        return answer(handler, std::move(message));
    });
}

void MethodChannel::setSyncMethodCallHandler(SyncHandler handler)
{
    setMethodCallHandler([handler = std::move(handler)](
                             MethodCall call) { return runSync(handler, std::move(call)); });
}

void MethodChannel::clearMethodCallHandler()
{
    if (m_end) {
        // An empty function makes setHandler remove the entry, after which calls on this name get
        // no reply.
        m_end->setHandler(m_name, {});
    }
}

} // namespace vt
