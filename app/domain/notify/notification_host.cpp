/*
 * Links message notifications to the main window and the router. Once start has subscribed, two
 * paths lead to a chat: the notification that launched the application and a later click. Both end
 * in openConversation, and only the click also brings the window forward.
 */
#include "domain/notify/notification_host.h"

#include "core/platform/app_foreground.h"
#include "core/platform/message_notification_presenter.h"
#include "core/platform/window_foreground.h"
#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

#include <QUrl>

namespace vt {

NotificationHost::NotificationHost(QWindow& window, AppForeground& foreground,
    MessageNotificationPresenter& presenter, Router& router, QObject* parent)
    : QObject(parent)
    , m_window(&window)
    , m_foreground(foreground)
    , m_presenter(presenter)
    , m_router(router)
{
}

NotificationHost::~NotificationHost() = default;

void NotificationHost::start()
{
    // The window pointer turns null when the window is destroyed; start then does nothing and
    // leaves m_started false.
    if (m_started || !m_window) {
        return;
    }
    m_started = true;
    followWindowActive(*m_window, m_foreground);
    // Sets the flag from the window's present state, without waiting for it to change.
    m_foreground.update(m_window->isActive());
    connect(&m_presenter, &MessageNotificationPresenter::activated, this,
        &NotificationHost::onActivated);
    // Spawned after the connect, so a click that arrives while initialize is still pending is
    // handled.
    spawn(startupStep(), QStringLiteral("[通知]"));
}

OwnedTask<> NotificationHost::startupStep()
{
    const std::optional<QString> launched = co_await m_presenter.initialize();
    if (!launched || launched->isEmpty()) {
        co_return;
    }
    log::line(QStringLiteral("[通知] 冷启动带回来的会话：") + *launched);
    openConversation(*launched);
}

void NotificationHost::openConversation(const QString& conversationId)
{
    if (conversationId.isEmpty()) {
        log::line(QStringLiteral("[通知] 那条通知没带会话 id，跳不了"));
        return;
    }
    log::line(QStringLiteral("[通知] 点通知进会话：") + conversationId);
    // The chat opens now: its other notifications have done their job.
    // Plain: the notices go also when the host went meanwhile.
    spawn(this, m_presenter.clearConversation(conversationId), QStringLiteral("[通知]"));
    // Encoding keeps the id one query value: "a&b" is pushed as "a%26b".
    m_router.push(QStringLiteral("/message/chat?id=")
        + QString::fromUtf8(QUrl::toPercentEncoding(conversationId)));
}

void NotificationHost::onActivated(const QString& conversationId)
{
    if (m_window) {
        // Clears only the minimized bit, so a maximized window comes back maximized.
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
        m_window->show();
        m_window->raise();
        m_window->requestActivate();
    }
    openConversation(conversationId);
}

} // namespace vt
