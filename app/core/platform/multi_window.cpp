/*
 * Turns each window operation into one named call on the host's channel and converts the untyped
 * answer into a C++ value. Create, list and show each send a single call; a call meant for a
 * child's own channel is first encoded to bytes and then carried inside an outer "invoke" call. No
 * window state is kept here, so each result comes from a new answer by the host.
 */
#include "core/platform/multi_window.h"

#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/channel/method_codec.h"

namespace vt {

// The channel is a QObject child of this object, which is why the raw pointer is not deleted by
// hand.
MultiWindow::MultiWindow(MessengerEnd* end, QObject* parent)
    : QObject(parent)
    , m_channel(new MethodChannel(kChannel, end, this))
{
}

MultiWindow::~MultiWindow() = default;

QCoro::Task<qint64> MultiWindow::create(QString launchArg)
{
    const QString method = QStringLiteral("create");
    const QVariant args = QVariantMap { { QStringLiteral("arg"), launchArg } };
    const QVariant id = co_await m_channel->invokeMethod(method, args);
    // A null or non-numeric answer converts to 0, the same value as a default Window id.
    co_return id.toLongLong();
}

QCoro::Task<QList<MultiWindow::Window>> MultiWindow::windows()
{
    const QString method = QStringLiteral("list");
    const QVariant none;
    const QVariant answer = co_await m_channel->invokeMethod(method, none);
    QList<Window> out;
    // An answer that is not a list gives no windows; a missing key gives id 0 or an empty
    // argument.
    for (const QVariant& entry : answer.toList()) {
        const QVariantMap map = entry.toMap();
        out.append(Window { map.value(QStringLiteral("id")).toLongLong(),
            map.value(QStringLiteral("arg")).toString() });
    }
    co_return out;
}

QCoro::Task<bool> MultiWindow::show(qint64 id)
{
    const QString method = QStringLiteral("show");
    const QVariant args = QVariantMap { { QStringLiteral("id"), id } };
    const QVariant shown = co_await m_channel->invokeMethod(method, args);
    co_return shown.toBool();
}

QCoro::Task<QVariant> MultiWindow::invokeMethod(
    qint64 id, QString channel, QString method, QVariant arguments)
{
    // The call travels encoded, as the child's own channel reads it; its reply comes back
    // the same way.
    const QByteArray message = MethodCodec::encodeMethodCall(MethodCall { method, arguments });
    const QString relay = QStringLiteral("invoke");
    const QVariant args = QVariantMap { { QStringLiteral("id"), id },
        { QStringLiteral("channel"), channel }, { QStringLiteral("message"), message } };
    const QVariant reply = co_await m_channel->invokeMethod(relay, args);
    const std::optional<QByteArray> bytes = reply.toByteArray();
    co_return MethodChannel::valueOfReply(channel + QStringLiteral(" / ") + method, bytes);
}

} // namespace vt
