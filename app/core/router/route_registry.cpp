/*
 * Overlays registered pages on a copy of the route list by exact pattern, leaving unregistered
 * routes as they came.
 */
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
    }
    return routes;
}

} // namespace vt
