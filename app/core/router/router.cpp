/*
 * Drives navigation over a stack of pages. go(), push(), replace() and refresh() pass a location
 * to resolve(), which follows redirects, matches a route and has pageFor() make the stack entry;
 * finish() then signals and logs. Controllers and models are not built at that point:
 * preparePage() builds them when a row is to be shown, and adoptPage() afterwards hands them to
 * the page or deletes them.
 */
#include "core/router/router.h"

#include "core/util/log.h"

namespace vt {

namespace {

// More redirects than this in one navigation is a loop.
constexpr int kRedirectLimit = 10;

// Query values that must never reach the log (sign-in tokens and codes).
bool isSecretKey(const QString& key)
{
    return key.compare(u"token", Qt::CaseInsensitive) == 0
        || key.compare(u"code", Qt::CaseInsensitive) == 0
        || key.compare(u"password", Qt::CaseInsensitive) == 0;
}

QString loggableLocation(const RouteMatch& match)
{
    QString out = match.location;
    const qsizetype mark = out.indexOf(QLatin1Char('?'));
    if (mark < 0) {
        return out;
    }
    QStringList pieces = out.mid(mark + 1).split(QLatin1Char('&'));
    for (QString& piece : pieces) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // The key is decoded as the parser would do it, so "%74oken" is still recognised as
        // "token". Only the comparison uses this form; the logged key keeps its spelling.
        const QString key
            = QUrl::fromPercentEncoding(piece.left(eq < 0 ? piece.size() : eq)
                                            .replace(QLatin1Char('+'), QLatin1Char(' '))
                                            .toUtf8());
        if (eq >= 0 && isSecretKey(key)) {
            piece = piece.left(eq + 1) + QStringLiteral("***");
        }
    }
    return out.left(mark + 1) + pieces.join(QLatin1Char('&'));
}

QString describeArgs(const QVariantMap& args)
{
    QStringList parts;
    for (auto it = args.cbegin(); it != args.cend(); ++it) {
        const QVariant& v = it.value();
        QString shown;
        if (v.metaType().id() == QMetaType::QStringList) {
            shown
                = QLatin1Char('[') + v.toStringList().join(QStringLiteral(", ")) + QLatin1Char(']');
        } else if (isSecretKey(it.key())) {
            shown = QStringLiteral("***");
        } else if (v.metaType().id() == QMetaType::QString) {
            shown = QLatin1Char('"') + v.toString() + QLatin1Char('"');
        } else if (!v.isValid() || v.isNull()) {
            shown = QStringLiteral("none");
        } else {
            shown = v.toString();
        }
        parts << it.key() + QStringLiteral(": ") + shown;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

Router::Router(QList<Route> routes, Options options, QObject* parent)
    : QObject(parent)
    , m_routes(std::move(routes))
    , m_options(std::move(options))
{
    // Appended directly and not through push(), so construction logs the first page but emits no
    // signal.
    m_stack.append(resolve(m_options.initialLocation, {}));
    logLocation();
}

QString Router::location() const
{
    return current().match.location;
}

QString Router::path() const
{
    return current().match.path;
}

RoutePage Router::resolve(const QString& location, const QVariant& extra) const
{
    QString target = location;
    // Each redirect uses up one pass. Hops 0 to 10 allow ten redirects and a final match; an
    // eleventh redirect ends the loop.
    for (int hop = 0; hop <= kRedirectLimit; ++hop) {
        const ParsedLocation parsed = parseLocation(target);
        if (m_options.redirect) {
            // An answer equal to the target counts as staying, or a rule that names the page it is
            // on would loop until the limit.
            if (auto next = m_options.redirect(parsed.path); next && *next != target) {
                target = *next;
                // The new target is parsed and checked from the start, so the main chain also
                // judges where a route's own redirect leads. The old query is dropped unless the
                // redirect repeats it.
                continue;
            }
        }
        RouteMatch match;
        match.location = target;
        match.path = parsed.path;
        match.query = parsed.query;
        match.extra = extra;
        const Route* route = matchRoute(m_routes, parsed, &match.pathParams);
        if (route) {
            match.pattern = route->pattern;
            // Runs only after the main chain has let the path pass, and sees the path parameters
            // filled in by matchRoute().
            if (route->redirect) {
                if (auto next = route->redirect(match); next && *next != target) {
                    target = *next;
                    continue;
                }
            }
        }
        return pageFor(std::move(match), route);
    }
    log::warnLine(QStringLiteral("[路由] 重定向次数过多，停在找不到页：") + location);
    // Built from the location first asked for, not the last hop; its empty pattern makes found()
    // false.
    RouteMatch lost;
    lost.location = location;
    lost.path = parseLocation(location).path;
    return pageFor(std::move(lost), nullptr);
}

RoutePage Router::pageFor(RouteMatch match, const Route* route) const
{
    RoutePage page;
    // A key is used up even when refresh() throws the result away, so keys are unique but may have
    // gaps.
    page.key = m_nextKey++;
    if (!route) {
        page.page = m_options.notFoundPage;
        // Read before the move on the next line empties the match.
        page.properties = { { QStringLiteral("path"), match.location } };
        page.match = std::move(match);
        return page;
    }
    page.args = route->args ? route->args(match) : QVariantMap();
    const QVariantMap& args = page.args;
    if (route->frame) {
        page.frame = route->frame(match);
    }
    if (route->page.isEmpty()) {
        // Not built yet: a placeholder naming the path, the page and what it would get.
        page.page = m_options.placeholderPage;
        QString detail = route->pageName;
        if (!args.isEmpty()) {
            detail += QStringLiteral("\n") + describeArgs(args);
        }
        page.properties
            = { { QStringLiteral("label"), match.path }, { QStringLiteral("detail"), detail } };
    } else {
        page.page = route->page;
        page.properties = args;
        // Stored, not called: an entry that is never shown builds nothing.
        page.build = route->build;
    }
    // Moved last, because the args, the frame and the placeholder's label are all read from it
    // above.
    page.match = std::move(match);
    return page;
}

// Returns the page's URL and its initial properties, or an empty list for a row out of range. Each
// call runs the build again. The objects it made stay children of this router until adoptPage()
// receives the same properties; without that call they last as long as the router.
QVariantList Router::preparePage(int row)
{
    const QList<RoutePage>& pages = m_stack.pages();
    if (row < 0 || row >= pages.size()) {
        return {};
    }
    const RoutePage& entry = pages.at(row);
    // A copy, so the built objects never enter the stack entry and the row can be prepared again.
    QVariantMap properties = entry.properties;
    if (entry.build) {
        try {
            const QVariantMap built = entry.build(entry.args);
            for (auto it = built.cbegin(); it != built.cend(); ++it) {
                if (QObject* object = it.value().value<QObject*>()) {
                    // Held by us, not by the script engine, until the page takes it.
                    object->setParent(this);
                }
                // A built value replaces an arg of the same name.
                properties.insert(it.key(), it.value());
            }
        } catch (const std::exception& e) {
            // A failed build does not leave the stack: the row stays, and the view gets the
            // placeholder with the error text as its detail.
            log::warn(u"[路由]", u"页面无法打开", QString::fromUtf8(e.what()));
            return { m_options.placeholderPage,
                QVariantMap { { QStringLiteral("label"), entry.match.path },
                    { QStringLiteral("detail"), QString::fromUtf8(e.what()) } } };
        }
    }
    return { entry.page, properties };
}

void Router::adoptPage(QObject* page, const QVariantMap& properties)
{
    for (const QVariant& value : properties) {
        QObject* object = value.value<QObject*>();
        // The parent tells objects prepared here from those that merely came along in the args and
        // belong to someone else; the latter are left alone.
        if (!object || object->parent() != this) {
            continue;
        }
        // A null page means that nothing will take the objects, so they are deleted here instead
        // of piling up under the router.
        if (page) {
            object->setParent(page);
        } else {
            delete object;
        }
    }
}

void Router::go(const QString& location, const QVariant& extra)
{
    // The location is resolved before the old stack is dropped, and one page remains whatever the
    // depth was.
    m_stack.reset({ resolve(location, extra) });
    finish(Reset);
}

void Router::push(const QString& location, const QVariant& extra)
{
    m_stack.append(resolve(location, extra));
    finish(Push);
}

void Router::replace(const QString& location, const QVariant& extra)
{
    // Only the top entry changes; the pages below it stay.
    m_stack.replaceLast(resolve(location, extra));
    finish(Replace);
}

bool Router::pop()
{
    if (!canPop()) {
        return false;
    }
    m_stack.removeLast();
    finish(Pop);
    return true;
}

QString Router::locationOf(const QString& path, const QVariantMap& query) const
{
    return buildLocation(path, query);
}

void Router::refresh()
{
    // This refers into the stack, so it must not be read once reset() has run.
    const RoutePage& top = current();
    RoutePage next = resolve(top.match.location, top.match.extra);
    // If the redirects still lead to the same location, the stack and its pages stay as they are.
    // Otherwise the whole stack goes: after a sign-out, three pages ending at "/" become the
    // single page "/login", so nothing behind it can be reached by pop().
    if (next.match.location == top.match.location) {
        return;
    }
    m_stack.reset({ std::move(next) });
    finish(Reset);
}

void Router::finish(Change change)
{
    // The stack is already updated here, so handlers see the new state; the kind of change goes
    // out before the general signal.
    Q_EMIT navigated(change);
    Q_EMIT changed();
    logLocation();
}

void Router::logLocation() const
{
    if (!m_options.logNavigation) {
        return;
    }
    log::line(QStringLiteral("[路由] ") + loggableLocation(current().match) + QStringLiteral("（")
        + QString::number(depth()) + QStringLiteral(" 页）"));
}

} // namespace vt
