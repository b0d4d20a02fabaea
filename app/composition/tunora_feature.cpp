#include "composition/composition.h"
#include "composition/features.h"

#include "core/router/app_router.h"
#include "core/util/service_container.h"

#include <QPointer>

namespace vt {

void registerTunoraFeature(Composition& app)
{
    ServiceContainer& s = app.services();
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
