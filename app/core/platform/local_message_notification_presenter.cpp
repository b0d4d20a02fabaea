#include "core/platform/local_message_notification_presenter.h"

#include "core/util/log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include <QCoroSignal>

namespace vt {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(
        QString::fromLatin1(LocalMessageNotificationPresenter::kService), kPath, kInterface,
        method);
}

// Waits for a bus reply without blocking the event loop.
QCoro::Task<QDBusMessage> ask(QDBusMessage message)
{
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, 5000);
    QDBusPendingCallWatcher watcher(pending);
    if (!watcher.isFinished()) {
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    }
    co_return watcher.reply();
}

} // namespace

std::unique_ptr<MessageNotificationPresenter> makeLocalMessageNotificationPresenter()
{
    return std::make_unique<LocalMessageNotificationPresenter>();
}

LocalMessageNotificationPresenter::LocalMessageNotificationPresenter(QObject* parent)
    : MessageNotificationPresenter(parent)
{
}

LocalMessageNotificationPresenter::~LocalMessageNotificationPresenter() = default;

QCoro::Task<std::optional<QString>> LocalMessageNotificationPresenter::initialize()
{
    co_return std::nullopt; // nothing here starts the application from a notification
}

QCoro::Task<std::optional<QString>> LocalMessageNotificationPresenter::takeLaunchIncomingCall()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LocalMessageNotificationPresenter::takeLaunchGroupCall()
{
    co_return std::nullopt;
}

bool LocalMessageNotificationPresenter::busHasService() const
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
}

QCoro::Task<bool> LocalMessageNotificationPresenter::bodyTakesMarkup()
{
    if (!m_markup) {
        QPointer<LocalMessageNotificationPresenter> self(this);
        const QDBusMessage question = call(QStringLiteral("GetCapabilities"));
        const QDBusMessage reply = co_await ask(question);
        if (!self) {
            co_return false;
        }
        const QStringList caps
            = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            ? reply.arguments().constFirst().toStringList()
            : QStringList();
        m_markup = caps.contains(QStringLiteral("body-markup"));
    }
    co_return *m_markup;
}

QCoro::Task<> LocalMessageNotificationPresenter::showMessageNotification(
    MessageNotification notification)
{
    // The text is the user's message: only the conversation reaches the log.
    log::line(QStringLiteral("[通知] 新消息通知：") + notification.conversationId);
    Q_EMIT messageShown(notification);
    if (!busHasService()) {
        co_return;
    }
    QPointer<LocalMessageNotificationPresenter> self(this);
    if (!m_listening) {
        m_listening = true;
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(QString::fromLatin1(kService), kPath, kInterface,
            QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        bus.connect(QString::fromLatin1(kService), kPath, kInterface,
            QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    }
    const bool markup = co_await bodyTakesMarkup();
    if (!self) {
        co_return;
    }
    // Servers that read markup would otherwise take a peer's "<b>" as formatting.
    const QString body = markup ? notification.body.toHtmlEscaped() : notification.body;
    QDBusMessage msg = call(QStringLiteral("Notify"));
    msg << QStringLiteral("Vantorell") << uint(m_ids.value(notification.conversationId, 0))
        << QStringLiteral("mail-message-new") << notification.title << body
        << QStringList { QStringLiteral("default"), QString() }
        << QVariantMap { { QStringLiteral("category"), QStringLiteral("im.received") } } << int(-1);
    const QDBusMessage reply = co_await ask(msg);
    if (!self) {
        co_return;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        log::warn(u"[通知]", u"系统通知没弹出来", reply.errorMessage());
        co_return;
    }
    m_ids.insert(notification.conversationId, reply.arguments().constFirst().toUInt());
}

void LocalMessageNotificationPresenter::close(uint id)
{
    QDBusMessage msg = call(QStringLiteral("CloseNotification"));
    msg << id;
    QDBusConnection::sessionBus().asyncCall(msg);
}

QCoro::Task<> LocalMessageNotificationPresenter::clearConversation(QString conversationId)
{
    if (const uint id = m_ids.take(conversationId); id != 0) {
        close(id);
    }
    co_return;
}

QCoro::Task<> LocalMessageNotificationPresenter::clearAll()
{
    const QHash<QString, uint> ids = std::exchange(m_ids, {});
    for (const uint id : ids) {
        close(id);
    }
    co_return;
}

void LocalMessageNotificationPresenter::onActionInvoked(uint id, const QString& action)
{
    if (action != u"default") {
        return;
    }
    const QString conversation = m_ids.key(id);
    if (!conversation.isEmpty()) {
        Q_EMIT activated(conversation);
    }
}

void LocalMessageNotificationPresenter::onClosed(uint id, uint)
{
    const QString conversation = m_ids.key(id);
    if (!conversation.isEmpty()) {
        m_ids.remove(conversation);
    }
}

} // namespace vt
