#include "composition/composition.h"
#include "composition/features.h"

#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/util/log.h"
#include "core/util/service_container.h"

#include <QPointer>

namespace vt {

void registerSessionFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The stored chat-background choices go with the account's local data (the picture
    // files go with the background repository).
    app.onSession(SessionHooks::Point::LocalDataReset, QStringLiteral("chatBackgrounds"),
        [&s]() -> QCoro::Task<> { co_await s.get<CredentialStore>().clearChatBackgrounds(); });

    // A tap on the media player's system notification opens the player page once.
    app.onStartup(StartupHooks::Stage::Running, QStringLiteral("mediaNotificationTaps"),
        [&s]() -> QCoro::Task<> {
            QPointer<ServiceContainer> container(&s);
            StartupHooks& hooks = s.get<StartupHooks>();
            QObject::connect(
                &hooks, &StartupHooks::mediaNotificationTapped, &hooks, [container](bool open) {
                    if (!open || !container) {
                        return;
                    }
                    const QString player = QStringLiteral("/tunora/player");
                    AppRouter& router = container->get<AppRouter>();
                    if (router.path() != player) {
                        router.push(player);
                    }
                });
            co_return;
        });
}

} // namespace vt
