#include "domain/session/session_hooks.h"

#include "core/audio/voice_player.h"
#include "core/platform/message_notification_presenter.h"
#include "core/store/credential_store.h"
#include "data/repo/chat_background_repository.h"
#include "domain/chat_sync/push_registrar.h"

namespace vt {

SessionHooks::SessionHooks(ServiceContainer& container)
    : m_container(&container)
{
}

SessionHooks::~SessionHooks() = default;

void SessionHooks::startPush()
{
    if (m_container) {
        m_container->get<PushRegistrar>().start();
    }
}

QCoro::Task<> SessionHooks::ensurePush()
{
    if (m_container) {
        co_await m_container->get<PushRegistrar>().ensure();
    }
}

QCoro::Task<> SessionHooks::clearMessageNotifications()
{
    if (m_container) {
        co_await m_container->get<MessageNotificationPresenter>().clearAll();
    }
}

void SessionHooks::stopVoicePlayback()
{
    if (m_container) {
        m_container->get<VoicePlayerNotifier>().stop();
    }
}

QCoro::Task<> SessionHooks::clearChatBackgrounds()
{
    if (m_container) {
        // The stored choices and the picture files.
        co_await m_container->get<ChatBackgroundRepository>().clearAll();
        co_return;
    }
    co_await CredentialStore::instance().clearChatBackgrounds();
}

} // namespace vt
