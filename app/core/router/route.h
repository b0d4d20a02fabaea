#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace vt {

// A location split into its canonical path and its decoded query. The path keeps one
// canonical percent-encoding per segment ("%6Cogin" reads "login", "%2F" stays encoded),
// so an encoded slash can never form a route separator.
struct ParsedLocation {
    QString path; // canonical, without a trailing "/" (except the root)
    QStringList segments; // decoded segments of the path
    QHash<QString, QString> query; // decoded; a repeated key keeps its last value
    bool valid = false; // false when the location is not an absolute path
};

[[nodiscard]] ParsedLocation parseLocation(const QString& location);

// Builds "path?key=value&..." with every key and value encoded as a URI component.
[[nodiscard]] QString buildLocation(const QString& path, const QVariantMap& query);

// A location matched against the routes: what a page is built from.
struct RouteMatch {
    QString location; // as navigated to, with its query
    QString path; // canonical path
    QString pattern; // the matched route's pattern; empty when none
    QHash<QString, QString> pathParams; // ":name" segments, decoded
    QHash<QString, QString> query;
    QVariant extra; // the object passed along with the navigation

    [[nodiscard]] bool found() const { return !pattern.isEmpty(); }
    // A path parameter, else a query value, else the empty text.
    [[nodiscard]] QString text(const QString& name) const;
    // The same value read as an integer: 0 when absent or not a number.
    [[nodiscard]] qint64 integer(const QString& name) const;
    // The passed object when it is of the named kind (a QObject class or a value type),
    // else an empty value.
    [[nodiscard]] QVariant extraOfKind(const char* kind) const;
};

// Where a routed page sits on a wide desktop window.
struct RouteFrame {
    bool framed = false; // inside the two-pane desktop frame on wide windows
    QString section; // "message", "contacts", "mine", "compass", or empty
    QString paneId; // the list row the page belongs to
    QString conversationId; // the conversation selected beside the page
};

struct Route {
    using Args = std::function<QVariantMap(const RouteMatch&)>;
    using Frame = std::function<RouteFrame(const RouteMatch&)>;
    using Redirect = std::function<std::optional<QString>(const RouteMatch&)>;
    // What the page receives besides its args (its controller, its models), built in C++
    // each time the page is shown, by the page property that takes it. The page owns them.
    using Build = std::function<QVariantMap(const QVariantMap& args)>;

    QString pattern; // "/a/b" or "/a/:id"
    QString pageName; // the page this route shows, named for placeholders
    QUrl page; // empty while that page is not built: a placeholder stands in
    Args args; // the page's initial properties
    Frame frame;
    Redirect redirect; // applied after the router's own redirect chain
    Build build; // empty for pages that need nothing but their args
};

// Matches the first route whose pattern fits the path (case-sensitive, whole segments).
[[nodiscard]] const Route* matchRoute(
    const QList<Route>& routes, const ParsedLocation& parsed, QHash<QString, QString>* pathParams);

} // namespace vt
