/*
 * Turns the features' declarations into route table entries and into start-up and session hooks. A
 * page with a single controller is reduced to the general form with several named objects, so both
 * kinds take the same path into the table.
 */
#include "composition/composition.h"

#include "core/router/route_table.h"
#include "core/util/service_container.h"

namespace vt {

namespace {

Route::Build objectsBuild(ServiceContainer& services, Composition::ObjectsFactory objects)
{
    // An empty factory must give an empty build; wrapped in the lambda it would look callable and
    // throw when called.
    if (!objects) {
        return {};
    }
    return [&services, objects = std::move(objects)](
               const QVariantMap& args) { return objects(services, args); };
}

} // namespace

Composition::Composition(ServiceContainer& services)
    : m_services(services)
    , m_routes(services.get<RouteTable>())
{
}

void Composition::page(const QString& pattern, QUrl qml, ControllerFactory controller)
{
    ObjectsFactory objects;
    if (controller) {
        objects = [controller = std::move(controller)](
                      ServiceContainer& services, const QVariantMap& args) {
            return QVariantMap { { QStringLiteral("controller"),
                QVariant::fromValue(controller(services, args)) } };
        };
    }
    pageWith(pattern, std::move(qml), std::move(objects));
}

void Composition::pageWith(const QString& pattern, QUrl qml, ObjectsFactory objects)
{
    Route::Build build = objectsBuild(m_services, std::move(objects));
    // `qml` and `build` are passed unmoved because the new route below needs them when the table
    // has no such pattern.
    if (m_routes.setPage(pattern, qml, build)) {
        return;
    }
    Route route;
    route.pattern = pattern;
    // "ChatInfoPage.qml" gives "ChatInfoPage". Read before `qml` is moved on the next line.
    route.pageName = qml.fileName().section(QLatin1Char('.'), 0, 0);
    route.page = std::move(qml);
    route.build = std::move(build);
    m_routes.add(std::move(route));
}

void Composition::route(Route route)
{
    m_routes.add(std::move(route));
}

void Composition::onStartup(StartupHooks::Stage stage, QString name, StartupHooks::Hook step)
{
    m_services.get<StartupHooks>().add(stage, std::move(name), std::move(step));
}

void Composition::onSession(SessionHooks::Point point, QString name, SessionHooks::Hook hook)
{
    m_services.get<SessionHooks>().add(point, std::move(name), std::move(hook));
}

QUrl Composition::qml(const char* module, const char* file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/%1/%2.qml")
                    .arg(QLatin1String(module), QLatin1String(file)));
}

} // namespace vt
