#include "domain/session/startup_hooks.h"

#include "core/util/spawn.h"
#include "domain/chat/message_sender.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/notify/notice_handler.h"
#include "domain/session/session_service.h"

#include <QPointer>

namespace vt {

StartupHooks::StartupHooks(QObject* parent)
    : QObject(parent)
{
}

StartupHooks::StartupHooks(ServiceContainer& container)
    : StartupHooks(static_cast<QObject*>(nullptr))
{
    m_container = &container;
}

StartupHooks::~StartupHooks() = default;

QCoro::Task<bool> StartupHooks::runChildWindow(QStringList args)
{
    Q_UNUSED(args);
    co_return false;
}

void StartupHooks::startChatSync()
{
    if (!m_container) {
        return;
    }
    m_container->get<MessageSender>();
    m_container->get<ChatSyncService>().start();
}

void StartupHooks::chatLoggedOut()
{
    if (m_container) {
        spawn(m_container->get<ChatSyncService>().onLoggedOut(), QStringLiteral("[聊天]"));
    }
}

void StartupHooks::chatCatchUp()
{
    if (m_container) {
        // Only when the connection is up; otherwise its connected edge starts the catch-up.
        m_container->get<ChatSyncService>().catchUpIfLive();
    }
}

void StartupHooks::startNoticeHandler()
{
    if (!m_container) {
        return;
    }
    NoticeHandler& handler = m_container->get<NoticeHandler>();
    QPointer<ServiceContainer> container(m_container);
    handler.setSignOut([container]() -> QCoro::Task<> {
        if (container) {
            co_await container->get<SessionService>().logout();
        }
    });
    handler.start();
}

} // namespace vt
