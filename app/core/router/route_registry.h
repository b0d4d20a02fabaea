#pragma once

#include "core/router/route.h"

#include <QHash>
#include <QObject>
#include <QUrl>

#include <functional>

namespace vt {

// Where the features put their pages before the engine's router is made: a built page (and
// the factory of its controller) for a pattern of the route table, and the page that frames
// routed pages on wide windows. The router reads it once, when it is made.
class RouteRegistry : public QObject {
    Q_OBJECT
public:
    struct Page {
        QUrl page;
        Route::Controller controller;
    };

    using QObject::QObject;

    void setPage(const QString& pattern, Page page) { m_pages.insert(pattern, std::move(page)); }
    void setFrame(QUrl page, Route::Controller controller)
    {
        m_framePage = std::move(page);
        m_frameController = std::move(controller);
    }

    // The table with the registered pages put in place.
    [[nodiscard]] QList<Route> apply(QList<Route> routes) const;
    [[nodiscard]] const QUrl& framePage() const { return m_framePage; }
    [[nodiscard]] const Route::Controller& frameController() const { return m_frameController; }

private:
    QHash<QString, Page> m_pages;
    QUrl m_framePage;
    Route::Controller m_frameController;
};

} // namespace vt
