#include "composition/composition.h"
#include "composition/features.h"

#include "core/audio/voice_player.h"
#include "core/platform/message_notification_presenter.h"
#include "core/util/service_container.h"
#include "data/repo/chat_background_repository.h"
#include "domain/chat_sync/push_registrar.h"

namespace vt {

void registerSessionFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // Push registration: started once at bootstrap, then made sure of after each sign-in and
    // each connection of a signed-in user.
    app.onSession(
        SessionHooks::Point::Started, QStringLiteral("startPush"), [&s]() -> QCoro::Task<> {
            PushRegistrar& push = s.get<PushRegistrar>();
            push.start();
            co_await push.ensure();
        });
    app.onSession(SessionHooks::Point::TokenApplied, QStringLiteral("ensurePush"),
        [&s] { return s.get<PushRegistrar>().ensure(); });
    app.onSession(SessionHooks::Point::Bound, QStringLiteral("ensurePush"),
        [&s] { return s.get<PushRegistrar>().ensure(); });
    // The account that is left takes its notifications and its playing voice message along.
    app.onSession(SessionHooks::Point::AccountLeft, QStringLiteral("clearNotifications"),
        [&s] { return s.get<MessageNotificationPresenter>().clearAll(); });
    app.onSession(SessionHooks::Point::AccountLeft, QStringLiteral("stopVoicePlayback"),
        [&s] { return s.get<VoicePlayerNotifier>().stopAsync(); });
    // The chat backgrounds go with the account's local data: the stored choices and the
    // picture files.
    app.onSession(SessionHooks::Point::LocalDataReset, QStringLiteral("chatBackgrounds"),
        [&s] { return s.get<ChatBackgroundRepository>().clearAll(); });
}

} // namespace vt
