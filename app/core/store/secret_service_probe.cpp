#include "core/store/secret_service_probe.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QScopeGuard>

#include <QCoroDBusPendingCall>

#include <vector>

namespace vt {

namespace {

constexpr int kCallTimeoutMs = 3000;
const auto kService = QStringLiteral("org.freedesktop.secrets");
const auto kPath = QStringLiteral("/org/freedesktop/secrets");

// One call with its own time limit: libdbus ends it with an error reply when the limit
// passes or the bus goes away, so the reply is the one thing to wait for. (A signal wait with
// a timeout of its own could be resumed twice when both come in the same turn of the loop.)
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message)
{
    const QDBusPendingCall pending = bus.asyncCall(message, kCallTimeoutMs);
    co_return co_await pending;
}

QDBusMessage serviceCall(const QString& method)
{
    return QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.Secret.Service"), method);
}

// QtKeychain's attributes for one key: text stored as is under "plaintext", binary as
// base64.
QMap<QString, QString> keychainAttributes(const QString& service, const QString& key, bool base64)
{
    return { { QStringLiteral("user"), key }, { QStringLiteral("server"), service },
        { QStringLiteral("type"),
            base64 ? QStringLiteral("base64") : QStringLiteral("plaintext") } };
}

// The default collection's path from ReadAlias's reply; empty when there is none.
QString collectionOf(const QDBusMessage& alias)
{
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty()) {
        return {};
    }
    const QString path = qvariant_cast<QDBusObjectPath>(alias.arguments().first()).path();
    return path == u"/" ? QString() : path;
}

// The session's path from OpenSession's reply; empty when it is not one.
QString sessionOf(const QDBusMessage& session)
{
    if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() != 2) {
        return {};
    }
    return qvariant_cast<QDBusObjectPath>(session.arguments().at(1)).path();
}

// The service keeps a session until the connection goes: closed when the returned guard goes
// (the bus keeps this connection's calls in order, so calls sent before still use it).
auto closingSession(QDBusConnection bus, QString path)
{
    return qScopeGuard([bus, path]() mutable {
        if (!path.isEmpty()) {
            bus.asyncCall(QDBusMessage::createMethodCall(kService, path,
                QStringLiteral("org.freedesktop.Secret.Session"), QStringLiteral("Close")));
        }
    });
}

// After ReadAlias's reply: usable when the default collection exists and is unlocked.
QCoro::Task<SecretServiceState> defaultCollectionState(QDBusConnection bus, QDBusMessage alias)
{
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty()) {
        co_return SecretServiceState { false,
            QStringLiteral("Secret Service 不可用（%1）").arg(alias.errorName()), {} };
    }
    const QString collection = collectionOf(alias);
    if (collection.isEmpty()) {
        // The first write would ask the user to create a keyring.
        co_return SecretServiceState { false, QStringLiteral("没有默认钥匙环，写入需要提示"), {} };
    }
    QDBusMessage get = QDBusMessage::createMethodCall(kService, collection,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage locked = co_await call(bus, get);
    if (locked.type() != QDBusMessage::ReplyMessage || locked.arguments().isEmpty()) {
        co_return SecretServiceState { false,
            QStringLiteral("无法读取钥匙环状态（%1）").arg(locked.errorName()), {} };
    }
    if (qvariant_cast<QDBusVariant>(locked.arguments().first()).variant().toBool()) {
        co_return SecretServiceState { false, QStringLiteral("钥匙环已锁定，读取需要解锁提示"),
            {} };
    }
    co_return SecretServiceState { true, {}, {} };
}

// A failed call as the reason the vault is not used.
QString failure(const QDBusMessage& reply)
{
    return QStringLiteral("凭据库读取失败（%1）").arg(reply.errorName());
}

// The secrets of a GetSecrets reply (a{o(oayays)}), by item.
QHash<QString, QByteArray> secretsOf(const QDBusMessage& reply)
{
    QHash<QString, QByteArray> out;
    if (reply.arguments().isEmpty()) {
        return out;
    }
    const auto arg = qvariant_cast<QDBusArgument>(reply.arguments().first());
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath item;
        QDBusObjectPath session;
        QByteArray parameters;
        QByteArray value;
        QString contentType;
        arg.beginMapEntry();
        arg >> item;
        arg.beginStructure();
        arg >> session >> parameters >> value >> contentType;
        arg.endStructure();
        arg.endMapEntry();
        out.insert(item.path(), value);
    }
    arg.endMap();
    return out;
}

// The default collection's alias (which starts an activatable service) and a plain session,
// asked together: neither prompts.
struct Opening {
    QCoro::Task<QDBusMessage> alias;
    QCoro::Task<QDBusMessage> session;
};

Opening openDefault(const QDBusConnection& bus)
{
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(registered);
    QDBusMessage readAlias = serviceCall(QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    QDBusMessage openSession = serviceCall(QStringLiteral("OpenSession"));
    openSession << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    QCoro::Task<QDBusMessage> alias = call(bus, readAlias);
    return { std::move(alias), call(bus, openSession) };
}

} // namespace

// One search for one key in one encoding (QtKeychain stores text as is, binary as base64).
// Outside the unnamed namespace: it lives in a coroutine frame.
struct SecretSearch {
    QString key;
    bool base64 = false;
    QCoro::Task<QDBusMessage> reply;
};

QCoro::Task<SecretServiceState> readSecretService(
    QDBusConnection bus, QString service, QStringList keys)
{
    if (!bus.isConnected()) {
        co_return SecretServiceState { false, QStringLiteral("没有会话总线"), {} };
    }
    // None of these prompts, so all go out together: the alias, the session, and one search
    // per key and encoding.
    Opening opening = openDefault(bus);
    std::vector<SecretSearch> searches;
    searches.reserve(std::size_t(keys.size()) * 2);
    for (const QString& key : keys) {
        for (const bool base64 : { false, true }) {
            QDBusMessage search = serviceCall(QStringLiteral("SearchItems"));
            search << QVariant::fromValue(keychainAttributes(service, key, base64));
            searches.push_back({ key, base64, call(bus, search) });
        }
    }

    const QDBusMessage alias = co_await opening.alias;
    // The collection's lock is asked while the searches are answered.
    QCoro::Task<SecretServiceState> stateTask = defaultCollectionState(bus, alias);
    const QDBusMessage session = co_await opening.session;
    const QString sessionPath = sessionOf(session);
    // Closed once the reads are sent.
    const auto closeSession = closingSession(bus, sessionPath);
    // The first unlocked entry of each key, text before base64 as QtKeychain reads them.
    QHash<QString, QPair<QString, bool>> found; // key -> item, base64
    QString searchFailure;
    for (SecretSearch& search : searches) {
        const QDBusMessage reply = co_await search.reply;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            searchFailure = failure(reply);
            continue;
        }
        const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().first());
        if (!unlocked.isEmpty() && !found.contains(search.key)) {
            found.insert(search.key, { unlocked.first().path(), search.base64 });
        }
    }
    QCoro::Task<QDBusMessage> secretsReply;
    const bool reading = !found.isEmpty() && !sessionPath.isEmpty();
    if (reading) {
        QList<QDBusObjectPath> items;
        for (const auto& entry : std::as_const(found)) {
            items.append(QDBusObjectPath(entry.first));
        }
        QDBusMessage get = serviceCall(QStringLiteral("GetSecrets"));
        get << QVariant::fromValue(items) << QVariant::fromValue(QDBusObjectPath(sessionPath));
        secretsReply = call(bus, get);
    }

    SecretServiceState state = co_await stateTask;
    if (!state.usable) {
        co_return state;
    }
    if (sessionPath.isEmpty()) {
        co_return SecretServiceState { false, failure(session), {} };
    }
    if (!searchFailure.isEmpty()) {
        co_return SecretServiceState { false, searchFailure, {} };
    }
    if (!reading) {
        co_return state;
    }
    const QDBusMessage secrets = co_await secretsReply;
    if (secrets.type() != QDBusMessage::ReplyMessage) {
        co_return SecretServiceState { false, failure(secrets), {} };
    }
    // Read only in the shape the Secret Service answers with; anything else is a failure.
    if (secrets.signature() != QLatin1String("a{o(oayays)}")) {
        co_return SecretServiceState { false,
            QStringLiteral("凭据库读取失败（回复格式不对：%1）").arg(secrets.signature()), {} };
    }
    const QHash<QString, QByteArray> byItem = secretsOf(secrets);
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const auto value = byItem.constFind(it->first);
        if (value == byItem.cend()) {
            continue; // gone between the search and the read
        }
        state.values.insert(
            it.key(), QString::fromUtf8(it->second ? QByteArray::fromBase64(*value) : *value));
    }
    co_return state;
}

QCoro::Task<bool> writeSecretService(
    QDBusConnection bus, QString service, QString key, QString value)
{
    if (!bus.isConnected()) {
        co_return false;
    }
    Opening opening = openDefault(bus);
    // QtKeychain's schema, as text; libsecret adds the schema name.
    QMap<QString, QString> attributes = keychainAttributes(service, key, false);
    // The entries there were: one written without the schema name is not replaced in place.
    QDBusMessage search = serviceCall(QStringLiteral("SearchItems"));
    search << QVariant::fromValue(attributes);
    QCoro::Task<QDBusMessage> searchReply = call(bus, search);
    attributes.insert(QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain"));
    const QDBusMessage alias = co_await opening.alias;
    const QDBusMessage session = co_await opening.session;
    const QDBusMessage found = co_await searchReply;
    const QString sessionPath = sessionOf(session);
    if (sessionPath.isEmpty()) {
        co_return false;
    }
    const auto closeSession = closingSession(bus, sessionPath);
    const QString collection = collectionOf(alias);
    if (collection.isEmpty()) {
        co_return false;
    }
    const QVariantMap properties {
        { QStringLiteral("org.freedesktop.Secret.Item.Label"), service },
        { QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
            QVariant::fromValue(attributes) },
    };
    QDBusArgument secret;
    secret.beginStructure();
    secret << QDBusObjectPath(sessionPath) << QByteArray() << value.toUtf8()
           << QStringLiteral("text/plain");
    secret.endStructure();
    QDBusMessage create = QDBusMessage::createMethodCall(kService, collection,
        QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("CreateItem"));
    create << properties << QVariant::fromValue(secret) << true;
    const QDBusMessage created = co_await call(bus, create);
    // (item, prompt): a prompt other than "/" means nothing was stored without asking.
    if (created.type() != QDBusMessage::ReplyMessage
        || created.signature() != QLatin1String("oo")) {
        co_return false;
    }
    const QString item = qvariant_cast<QDBusObjectPath>(created.arguments().at(0)).path();
    const QString prompt = qvariant_cast<QDBusObjectPath>(created.arguments().at(1)).path();
    if (prompt != u"/") {
        co_return false;
    }
    // One entry per key: older ones the new item did not replace go.
    QList<QDBusObjectPath> older;
    if (found.type() == QDBusMessage::ReplyMessage && !found.arguments().isEmpty()) {
        older = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().first());
    }
    bool ok = true;
    for (const QDBusObjectPath& path : std::as_const(older)) {
        if (path.path() == item) {
            continue;
        }
        const QDBusMessage deleted = co_await call(bus,
            QDBusMessage::createMethodCall(kService, path.path(),
                QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Delete")));
        ok = ok && deleted.type() == QDBusMessage::ReplyMessage;
    }
    co_return ok;
}

} // namespace vt
