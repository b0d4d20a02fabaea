#include "core/router/route_registry.h"

namespace vt {

QList<Route> RouteRegistry::apply(QList<Route> routes) const
{
    for (Route& route : routes) {
        const auto it = m_pages.constFind(route.pattern);
        if (it == m_pages.cend()) {
            continue;
        }
        route.page = it->page;
        route.controller = it->controller;
        if (it->args) {
            Route::Args own = route.args;
            Route::Args extra = it->args;
            route.args = [own, extra](const RouteMatch& m) {
                QVariantMap args = own ? own(m) : QVariantMap();
                const QVariantMap more = extra(m);
                for (auto i = more.cbegin(); i != more.cend(); ++i) {
                    args.insert(i.key(), i.value());
                }
                return args;
            };
        }
    }
    return routes;
}

} // namespace vt
