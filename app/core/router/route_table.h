#pragma once

#include "core/router/route.h"

#include <QList>

namespace vt {

// The main window's routes, in matching order. The composition fills it before the app
// router is first read; a feature's page takes the place of the table's placeholder.
class RouteTable {
public:
    // Appends a route, or replaces the one with the same pattern where it stands.
    void add(Route route);
    // Sets the page (and what it is built with) of the route with this pattern, keeping its
    // args, frame and redirect. False when no route has the pattern.
    bool setPage(const QString& pattern, QUrl page, Route::Build build = {});

    [[nodiscard]] const QList<Route>& routes() const { return m_routes; }
    [[nodiscard]] const Route* find(const QString& pattern) const;

private:
    QList<Route> m_routes;
};

} // namespace vt
