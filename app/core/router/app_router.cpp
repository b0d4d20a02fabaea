/*
 * Sets up a Router in two forms: one with the redirect chain and the frame page, and one that only
 * starts at a given location. The chain lives in the options as a function that reads guard and
 * flags afresh at each resolve, and a guard change triggers refresh() to run it on the current
 * page.
 */
#include "core/router/app_router.h"

#include "core/router/route_guards.h"
#include "core/router/route_table.h"
#include "core/router/session_guard.h"
#include "core/ui/desktop_flags.h"
#include "core/util/engine_service.h"

namespace vt {

namespace {

Router::Options appOptions(const RouteTable& table, SessionGuard& guard, DesktopFlags& flags)
{
    Router::Options options;
    options.framePage = table.framePage();
    options.frameBuild = table.frameBuild();
    options.initialLocation = QStringLiteral("/");
    options.placeholderPage = AppRouter::placeholderPage();
    options.notFoundPage = AppRouter::notFoundPage();
    options.logNavigation = true;
    // The base constructor resolves "/" at once, so this runs before the AppRouter body does. The
    // QPointers cover a guard or flags object that dies before the router: a lost guard reads as
    // not ready, which leads to the splash page.
    options.redirect = [g = QPointer<SessionGuard>(&guard), f = QPointer<DesktopFlags>(&flags)](
                           const QString& path) {
        return AppRouter::redirectFor(
            path, g && g->ready(), g && g->loggedIn(), f && f->features());
    };
    return options;
}

} // namespace

AppRouter::AppRouter(
    const RouteTable& table, SessionGuard& guard, DesktopFlags& flags, QObject* parent)
    : Router(table.routes(), appOptions(table, guard, flags), parent)
{
    connect(&guard, &SessionGuard::changed, this, &Router::refresh);
}

AppRouter::AppRouter(const RouteTable& table, const QString& initialLocation, QObject* parent)
    : Router(
        table.routes(),
        [&] {
            // With no redirect set, resolve() skips the chain and only a route's own redirect
            // applies.
            Router::Options options;
            options.initialLocation = initialLocation;
            options.placeholderPage = placeholderPage();
            options.notFoundPage = notFoundPage();
            options.logNavigation = true;
            return options;
        }(),
        parent)
{
}

AppRouter* AppRouter::create(QQmlEngine* qmlEngine, QJSEngine* jsEngine)
{
    Q_UNUSED(qmlEngine);
    return engineService<AppRouter>(jsEngine);
}

std::optional<QString> AppRouter::redirectFor(
    QStringView path, bool ready, bool loggedIn, bool desktopFeatures)
{
    // Goes first because guardRedirect() alone would let a signed-out user stay on the
    // registration page.
    if (auto blocked = guards::desktopRegisterRedirect(path, desktopFeatures)) {
        return blocked;
    }
    return guards::guardRedirect(path, ready, loggedIn);
}

QUrl AppRouter::placeholderPage()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Ui/Placeholder.qml"));
}

QUrl AppRouter::notFoundPage()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Ui/RouteNotFoundPage.qml"));
}

} // namespace vt
