#include "composition/composition.h"
#include "composition/features.h"

#include "core/net/network_access.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/tunora/tunora_api.h"
#include "data/tunora/tunora_client.h"
#include "data/tunora/tunora_store.h"
#include "domain/tunora/tunora_repository.h"

#include <QPointer>

namespace vt {

void registerTunoraServices(ServiceContainer& services)
{
    // The store refuses to be made before the preference store is open, and everything of
    // the music service is made after it.
    services.factory<TunoraStore>([](ServiceContainer& c) {
        return std::make_unique<TunoraStore>(c.get<CredentialStore>(), c.get<Clock>());
    });
    services.factory<TunoraClient>([](ServiceContainer& c) {
        (void)c.get<TunoraStore>();
        return std::make_unique<TunoraClient>(
            TunoraClient::configuredBaseUrl(), c.get<NetworkAccess>().manager(), c.get<Clock>());
    });
    services.factory<TunoraApi>(
        [](ServiceContainer& c) { return std::make_unique<TunoraApi>(c.get<TunoraClient>()); });
    services.factory<TunoraRepository>([](ServiceContainer& c) {
        return std::make_unique<TunoraRepository>(
            c.get<TunoraApi>(), c.get<TunoraClient>(), c.get<TunoraStore>());
    });
}

void registerTunoraFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    registerTunoraServices(s);
    // The music store is ready once the preferences are: made here, before anything of the
    // music feature reads it.
    app.onStartup(
        StartupHooks::Stage::Preferences, QStringLiteral("tunoraStore"), [&s]() -> QCoro::Task<> {
            (void)s.get<TunoraStore>();
            co_return;
        });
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
