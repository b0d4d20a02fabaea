#include "domain/session/startup_hooks.h"

#include "core/util/spawn.h"
#include "domain/chat/message_sender.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/notify/notice_handler.h"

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
        spawn(m_container->get<ChatSyncService>().catchUp(), QStringLiteral("[聊天]"));
    }
}

void StartupHooks::startNoticeHandler()
{
    if (m_container) {
        m_container->get<NoticeHandler>().start();
    }
}

} // namespace vt
