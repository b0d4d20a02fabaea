#include "core/store/secret_service_probe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>

#include <QCoroSignal>

#include <chrono>

namespace vt {

namespace {

constexpr int kCallTimeoutMs = 3000;
const auto kService = QStringLiteral("org.freedesktop.secrets");
const auto kPath = QStringLiteral("/org/freedesktop/secrets");

// One call with its own time limit; an error reply when it fails or takes too long.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message)
{
    QDBusPendingCall pending = bus.asyncCall(message, kCallTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(pending);
    QPointer<QDBusPendingCallWatcher> guard(watcher);
    if (!watcher->isFinished()) {
        // The bus answers every call by its timeout; the extra margin only guards a bus
        // that stops answering altogether.
        co_await qCoro(watcher, &QDBusPendingCallWatcher::finished,
            std::chrono::milliseconds(kCallTimeoutMs + 1000));
    }
    const QDBusMessage reply = watcher->isFinished()
        ? watcher->reply()
        : message.createErrorReply(QDBusError::Timeout, QStringLiteral("no answer"));
    watcher->deleteLater();
    co_return reply;
}

} // namespace

QCoro::Task<SecretServiceState> probeSecretService(QDBusConnection bus)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    if (!bus.isConnected()) {
        co_return SecretServiceState { false, QStringLiteral("没有会话总线") };
    }
    // ReadAlias starts an activatable service; one that cannot start answers with an error.
    QDBusMessage readAlias = QDBusMessage::createMethodCall(kService, kPath,
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const QDBusMessage alias = co_await call(bus, readAlias);
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty()) {
        co_return SecretServiceState { false,
            QStringLiteral("Secret Service 不可用（%1）").arg(alias.errorName()) };
    }
    const QString collection = qvariant_cast<QDBusObjectPath>(alias.arguments().first()).path();
    if (collection.isEmpty() || collection == u"/") {
        // The first write would ask the user to create a keyring.
        co_return SecretServiceState { false, QStringLiteral("没有默认钥匙环，写入需要提示") };
    }
    QDBusMessage get = QDBusMessage::createMethodCall(kService, collection,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage locked = co_await call(bus, get);
    if (locked.type() != QDBusMessage::ReplyMessage || locked.arguments().isEmpty()) {
        co_return SecretServiceState { false,
            QStringLiteral("无法读取钥匙环状态（%1）").arg(locked.errorName()) };
    }
    if (qvariant_cast<QDBusVariant>(locked.arguments().first()).variant().toBool()) {
        co_return SecretServiceState { false, QStringLiteral("钥匙环已锁定，读取需要解锁提示") };
    }
    co_return SecretServiceState { true, {} };
#else
    Q_UNUSED(bus);
    co_return SecretServiceState { true, {} }; // the platform vault never prompts here
#endif
}

} // namespace vt
