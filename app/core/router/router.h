#pragma once

#include "core/router/route.h"
#include "core/router/route_stack_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vt {

// A path router over a list of routes with a stack of pages. `go` replaces the whole stack,
// `push` adds a page, `replace` swaps the top page, `pop` removes it. Every navigation runs
// the redirect chain (then the matched route's own redirect) on its target; `refresh` runs
// it again on the current page, and a redirect there replaces the stack. A location without
// a route shows the not-found page with the whole location.
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Routers are made in C++")
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(bool canPop READ canPop NOTIFY changed)
    Q_PROPERTY(vt::RouteStackModel* stack READ stack CONSTANT)
public:
    // How the stack changed, for a view that mirrors it.
    enum Change { Push, Pop, Replace, Reset };
    Q_ENUM(Change)

    using Redirect = std::function<std::optional<QString>(const QString& path)>;

    struct Options {
        QString initialLocation = QStringLiteral("/");
        Redirect redirect; // the chain run before the routes' own redirects
        QUrl placeholderPage; // stands in for a route whose page is not built
        QUrl notFoundPage; // gets the location as its "path" property
        bool logNavigation = false;
    };

    Router(QList<Route> routes, Options options, QObject* parent = nullptr);

    [[nodiscard]] QString location() const;
    [[nodiscard]] QString path() const;
    [[nodiscard]] int depth() const { return int(m_stack.pages().size()); }
    [[nodiscard]] bool canPop() const { return depth() > 1; }
    [[nodiscard]] RouteStackModel* stack() { return &m_stack; }
    [[nodiscard]] const QList<RoutePage>& pages() const { return m_stack.pages(); }
    [[nodiscard]] const RoutePage& current() const { return m_stack.pages().constLast(); }
    [[nodiscard]] const QList<Route>& routes() const { return m_routes; }

    Q_INVOKABLE void go(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE void push(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE void replace(const QString& location, const QVariant& extra = {});
    // Removes the top page; false (and nothing happens) when it is the only one.
    Q_INVOKABLE bool pop();
    // "path?k=v&..." with keys and values encoded as URI components.
    Q_INVOKABLE QString locationOf(const QString& path, const QVariantMap& query = {}) const;

    // What a view needs to show the page at `row`: [url, properties], the properties holding
    // the page's args and its newly built controller and models (empty for a row out of
    // range). The built objects belong to the router until adoptPage() hands them to the
    // page; a page whose build fails shows the placeholder with the failure.
    Q_INVOKABLE QVariantList preparePage(int row);
    // Gives the objects built by preparePage() to `page`, so they live exactly as long as
    // it does. Without a page (it could not be made) they are deleted.
    Q_INVOKABLE void adoptPage(QObject* page, const QVariantMap& properties);

    // Runs the redirects again on the current page (the refresh source changed).
    void refresh();

    // Where a navigation to `location` would end, and the page it would show.
    [[nodiscard]] RoutePage resolve(const QString& location, const QVariant& extra) const;

Q_SIGNALS:
    void changed();
    void navigated(vt::Router::Change change);

private:
    [[nodiscard]] RoutePage pageFor(RouteMatch match, const Route* route) const;
    void finish(Change change);
    void logLocation() const;

    QList<Route> m_routes;
    Options m_options;
    RouteStackModel m_stack;
    mutable int m_nextKey = 1;
};

} // namespace vt
