#pragma once

#include "core/router/route.h"
#include "domain/session/session_hooks.h"
#include "domain/session/startup_hooks.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace vt {

class RouteTable;
struct DesktopWindowArgs;
class ServiceContainer;

// How an engine is put together: which services it has, which feature answers which route,
// which hooks run at start-up and on session changes. Each feature adds itself with one
// call from composeMainWindow(); the router, the session and the start-up sequence never
// name a feature.
//
// A feature with a page, its controller, a start-up step and a session hook:
//
//   void registerChatFeature(Composition& app)
//   {
//       app.page(u"/message/chat"_qs, Composition::qml("Chat", "ChatPage"),
//           [](ServiceContainer& s, const QVariantMap& args) -> QObject* {
//               return new ChatController(s.get<ChatRepository>(), s.get<MessageSender>(),
//                   args.value(u"conversationId"_qs).toString());
//           });
//       app.onStartup(StartupHooks::Stage::Session, u"chatSync"_qs,
//           [&s = app.services()]() -> QCoro::Task<> { s.get<ChatSyncService>().start(); co_return;
//           });
//       app.onSession(SessionHooks::Point::SignedIn, u"chatCatchUp"_qs,
//           [&s = app.services()] { return s.get<ChatSyncService>().catchUp(); });
//   }
//
// The page declares `required property ChatController controller` (and its args as plain
// properties); it never makes its controller. The controller takes its services in its
// constructor, never the container, and lives exactly as long as the page.
class Composition {
public:
    // Builds a page's controller from the route's args, with the services it needs.
    using ControllerFactory = std::function<QObject*(ServiceContainer&, const QVariantMap& args)>;
    // Builds several objects a page receives (controller, models), by page property name.
    using ObjectsFactory = std::function<QVariantMap(ServiceContainer&, const QVariantMap& args)>;

    explicit Composition(ServiceContainer& services);

    // The engine's services: a feature may put its own in place here (override/provide).
    [[nodiscard]] ServiceContainer& services() { return m_services; }

    // Gives a route of the table its page, the page its controller as the "controller"
    // property. A pattern the table does not have becomes a new route (no args, no frame).
    void page(const QString& pattern, QUrl qml, ControllerFactory controller = {});
    // The same, for a page that receives more than a controller.
    void pageWith(const QString& pattern, QUrl qml, ObjectsFactory objects);
    // A route of its own (args, frame, redirect), added after the table's.
    void route(Route route);
    // The page that shows framed routes on wide windows, with its controller.
    void frame(QUrl qml, ControllerFactory controller);

    // A named step of start-up at its stage, after the steps added before it.
    void onStartup(StartupHooks::Stage stage, QString name, StartupHooks::Hook step);
    // Work run when the session reaches a point, after the work added before it.
    void onSession(SessionHooks::Point point, QString name, SessionHooks::Hook hook);

    // "qrc:/qt/qml/Vantorell/<module>/<file>.qml"
    [[nodiscard]] static QUrl qml(const char* module, const char* file);

private:
    ServiceContainer& m_services;
    RouteTable& m_routes;
};

// The main window's engine: every layer's services (composition/services), the route table
// and every feature.
void composeMainWindow(ServiceContainer& services);
// A child window's engine: the same services, the routes of its kind, its root and its own
// start-up.
void composeChildWindow(ServiceContainer& services, const DesktopWindowArgs& args);

} // namespace vt
