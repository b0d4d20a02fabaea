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

    // The page that shows framed routes on wide windows, and what it is built with.
    void setFrame(QUrl page, Route::Build build)
    {
        m_framePage = std::move(page);
        m_frameBuild = std::move(build);
    }
    [[nodiscard]] const QUrl& framePage() const { return m_framePage; }
    [[nodiscard]] const Route::Build& frameBuild() const { return m_frameBuild; }

    [[nodiscard]] const QList<Route>& routes() const { return m_routes; }
    [[nodiscard]] const Route* find(const QString& pattern) const;

private:
    QList<Route> m_routes;
    QUrl m_framePage;
    Route::Build m_frameBuild;
};

} // namespace vt
