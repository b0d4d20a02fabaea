/*
 * Keeps the routes in an ordered list looked up by exact pattern text; a Router takes its own copy
 * when constructed, so later edits here do not reach it.
 */
#include "core/router/route_table.h"

namespace vt {

void RouteTable::add(Route route)
{
    for (Route& existing : m_routes) {
        if (existing.pattern == route.pattern) {
            // Keeping the place matters because the first fit wins: "/a/new" must stay ahead of
            // "/a/:id".
            existing = std::move(route);
            return;
        }
    }
    m_routes.append(std::move(route));
}

bool RouteTable::setPage(const QString& pattern, QUrl page, Route::Build build)
{
    for (Route& existing : m_routes) {
        if (existing.pattern == pattern) {
            existing.page = std::move(page);
            existing.build = std::move(build);
            return true;
        }
    }
    return false;
}

const Route* RouteTable::find(const QString& pattern) const
{
    for (const Route& route : m_routes) {
        if (route.pattern == pattern) {
            // The pointer may dangle after a later add().
            return &route;
        }
    }
    return nullptr;
}

} // namespace vt
