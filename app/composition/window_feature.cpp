/*
 * Builds the service container of one desktop child window from its DesktopWindowArgs, and
 * registers the link and placeholder pages. composeChildWindow() registers services, fills the
 * route table from childRoutes(), sets the window flags, binds the pages for the kind, and only
 * then creates the router and the root over them. Starting is separate: childStartUp() is left as
 * a hook in StartupHooks. Routes, pages and firstLocationOf() meet through their path strings, so
 * a changed path has to change in all of them.
 */
#include "composition/app_routes.h"
#include "composition/composition.h"
#include "composition/features.h"
#include "composition/services/services.h"

#include "core/channel/messenger.h"
#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/platform/desktop_window_native.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/store/credential_store.h"
#include "core/ui/desktop_flags.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/api/chat_api.h"
#include "data/db/app_database.h"
#include "domain/chat/message_sender.h"
#include "domain/session/startup_hooks.h"
#include "domain/window/link_opener.h"
#include "domain/window/link_window_flags.h"
#include "features/link/link_page_controller.h"
#include "features/window/desktop_child_root.h"
#include "features/window/web_view_page_controller.h"
#include "features/window/web_window_controller.h"

namespace vt {

namespace {

// One constant serves the route, the first location and both page registrations, so they cannot
// drift apart.
const QString kWebView = QStringLiteral("/mine/webview");

// A child window's own start: preferences and language, then its root. No session,
// websocket or synchronisation runs here.
QCoro::Task<bool> childStartUp(ServiceContainer& s)
{
    // Each step is awaited before the next: the language code is read once the store is open, and
    // the root starts only after load() has finished. The container is held by reference across
    // these waits and must outlive them.
    co_await s.get<CredentialStore>().open();
    const QString code = s.get<LocaleController>().code();
    co_await s.get<AppI18n>().load(code);
    s.get<DesktopChildRoot>().start();
    co_return true;
}

QList<Route> childRoutes(DesktopWindowKind kind)
{
    switch (kind) {
    case DesktopWindowKind::article:
    case DesktopWindowKind::news:
        return routes::newsRoutes() << routes::externalLinkRoutes();
    case DesktopWindowKind::tunora:
        return routes::tunoraRoutes() << routes::externalLinkRoutes();
    case DesktopWindowKind::web: {
        Route web;
        web.pattern = kWebView;
        web.pageName = QStringLiteral("DesktopWebWindow");
        return { web };
    }
    case DesktopWindowKind::call: {
        Route call;
        call.pattern = QStringLiteral("/message/call");
        call.pageName = QStringLiteral("CallWindowPage");
        return { call };
    }
    }
    // Reached only by a value outside the cases above; the empty list adds nothing to the route
    // table.
    return {};
}

// For web and call this is the same path that childRoutes() gives: a call window has the route
// /message/call and opens at it.
QString firstLocationOf(DesktopWindowKind kind)
{
    switch (kind) {
    case DesktopWindowKind::article:
    case DesktopWindowKind::news:
        return QStringLiteral("/news/index");
    case DesktopWindowKind::tunora:
        return QStringLiteral("/tunora/index");
    case DesktopWindowKind::web:
        return kWebView;
    case DesktopWindowKind::call:
        return QStringLiteral("/message/call");
    }
    return QStringLiteral("/");
}

} // namespace

void registerLinkPages(Composition& app)
{
    // Both link pages share this factory and differ only in their QML. A missing "url" gives an
    // invalid QVariant, hence an empty string.
    const auto linkPage = [](ServiceContainer& s, const QVariantMap& args) -> QObject* {
        return new LinkPageController(
            args.value(QStringLiteral("url")).toString(), s.get<LinkOpener>(), s.get<AppRouter>());
    };
    app.page(
        QStringLiteral("/mine/linkConfirm"), Composition::qml("Link", "LinkConfirmPage"), linkPage);
    app.page(
        QStringLiteral("/mine/linkBlocked"), Composition::qml("Link", "LinkBlockedPage"), linkPage);
    app.page(kWebView, Composition::qml("Window", "WebViewPage"),
        [](ServiceContainer& s, const QVariantMap& args) -> QObject* {
            return new WebViewPageController(args.value(QStringLiteral("title")).toString(),
                args.value(QStringLiteral("src")).toString(), s.get<LinkOpener>(),
                s.get<LinkWindowFlags>(), s.get<AppRouter>());
        });
}

void registerPlannedPages(Composition& app)
{
    app.page(QStringLiteral("/compass/moments"), Composition::qml("Link", "PlaceholderPage"),
        [](ServiceContainer& s, const QVariantMap&) -> QObject* {
            // The placeholder reuses the link controller with an empty address; page arguments are
            // ignored.
            return new LinkPageController({}, s.get<LinkOpener>(), s.get<AppRouter>());
        });
}

void composeChildWindow(ServiceContainer& services, const DesktopWindowArgs& args)
{
    registerServices(services);
    // The database file is the main window's too: a share from here must not mark the main
    // window's sends in progress as failed.
    services.factory<MessageSender>([](ServiceContainer& c) {
        return std::make_unique<MessageSender>(c.get<AppDatabase>(), c.get<ChatApi>(),
            c.get<Clock>(), MessageSender::Interrupted::leave);
    });
    RouteTable& table = services.get<RouteTable>();
    if (!table.routes().isEmpty()) {
        return; // composed already
    }
    // The returned list is a temporary that lives for the whole loop, so its routes can be moved
    // out instead of copied.
    for (Route& route : childRoutes(args.kind)) {
        table.add(std::move(route));
    }
    // Phone-style pages inside the child; article, news and music pages in the shell.
    const bool shelled
        = args.kind != DesktopWindowKind::web && args.kind != DesktopWindowKind::call;
    DesktopFlags& flags = services.get<DesktopFlags>();
    flags.setFeatures(false);
    flags.setShell(shelled);
    services.get<LinkWindowFlags>().setChildWindow(args.kind == DesktopWindowKind::web);

    Composition app(services);
    if (args.kind == DesktopWindowKind::tunora) {
        registerTunoraServices(services);
        registerTunoraPages(app);
    }
    if (args.kind == DesktopWindowKind::news || args.kind == DesktopWindowKind::article) {
        registerNewsServices(services);
    }
    // A web window must skip this: registerLinkPages() binds kWebView to WebViewPage, while the
    // web window binds the same path to DesktopWebWindow below.
    if (args.kind != DesktopWindowKind::web && args.kind != DesktopWindowKind::call) {
        registerLinkPages(app);
    }
    if (args.kind == DesktopWindowKind::news || args.kind == DesktopWindowKind::article) {
        registerNewsPages(app);
    }
    if (args.kind == DesktopWindowKind::call) {
        registerCallWindowPage(app, args);
    }
    if (args.kind == DesktopWindowKind::web) {
        // The root is looked up inside the lambda, when the page is made, because this window's
        // DesktopChildRoot is installed only further down.
        app.page(kWebView, Composition::qml("Window", "DesktopWebWindow"),
            [](ServiceContainer& s, const QVariantMap&) -> QObject* {
                return new WebWindowController(
                    *s.get<DesktopChildRoot>().tabs(), s.get<DesktopWindowNative>());
            });
    }
    // The router takes the routes as they stand now: every page is in place.
    services.override<AppRouter>(std::make_unique<AppRouter>(table, firstLocationOf(args.kind)));
    // Has to follow the router's override, since the root is handed the AppRouter that the
    // container holds at this point.
    services.override<DesktopChildRoot>(
        std::make_unique<DesktopChildRoot>(args, services.get<DesktopWindowNative>(),
            services.get<AppRouter>(), services.get<AppI18n>(), &services.get<MessengerEnd>()));
    // The hook keeps a reference to the container, not a copy, so the container must outlive it.
    // Its string list is not used.
    services.get<StartupHooks>().setChildWindow(
        [&services](QStringList) { return childStartUp(services); });
}

} // namespace vt
