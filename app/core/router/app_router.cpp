#include "core/router/app_router.h"

#include "core/router/app_routes.h"
#include "core/router/route_guards.h"
#include "core/router/route_registry.h"
#include "core/router/session_guard.h"
#include "core/ui/desktop_flags.h"
#include "core/util/service_container.h"

namespace vt {

namespace {

Router::Options appOptions(SessionGuard& guard, DesktopFlags& flags, const RouteRegistry* registry)
{
    Router::Options options;
    if (registry) {
        options.framePage = registry->framePage();
        options.frameController = registry->frameController();
    }
    options.initialLocation = QStringLiteral("/");
    options.placeholderPage = routes::placeholderPage();
    options.notFoundPage = routes::notFoundPage();
    options.logNavigation = true;
    options.redirect = [g = QPointer<SessionGuard>(&guard), f = QPointer<DesktopFlags>(&flags)](
                           const QString& path) {
        return AppRouter::redirectFor(
            path, g && g->ready(), g && g->loggedIn(), f && f->features());
    };
    return options;
}

} // namespace

AppRouter::AppRouter(ServiceContainer& container)
    : AppRouter(container.get<SessionGuard>(), container.get<DesktopFlags>(),
        &container.get<RouteRegistry>())
{
}

AppRouter::AppRouter(SessionGuard& guard, DesktopFlags& flags, QObject* parent)
    : AppRouter(guard, flags, nullptr, parent)
{
}

AppRouter::AppRouter(
    SessionGuard& guard, DesktopFlags& flags, const RouteRegistry* registry, QObject* parent)
    : Router(registry ? registry->apply(routes::appRoutes(
                 [f = QPointer<DesktopFlags>(&flags)] { return f && f->features(); }))
                      : routes::appRoutes(
                          [f = QPointer<DesktopFlags>(&flags)] { return f && f->features(); }),
        appOptions(guard, flags, registry), parent)
{
    connect(&guard, &SessionGuard::changed, this, &Router::refresh);
}

AppRouter* AppRouter::create(QQmlEngine* qmlEngine, QJSEngine* jsEngine)
{
    Q_UNUSED(qmlEngine);
    return qmlService<AppRouter>(jsEngine);
}

std::optional<QString> AppRouter::redirectFor(
    QStringView path, bool ready, bool loggedIn, bool desktopFeatures)
{
    if (auto blocked = guards::desktopRegisterRedirect(path, desktopFeatures)) {
        return blocked;
    }
    return guards::guardRedirect(path, ready, loggedIn);
}

} // namespace vt
