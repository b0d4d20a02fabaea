/*
 * Works out the width that an item's layout unit is based on and keeps it current. A change of
 * scope, parent or window leads to rewire, which picks the width source and connects to its
 * changes; updateWidth then reads the width and emits unitChanged if it differs. Contexts do not
 * listen to each other's scope, so one whose scope or reported width changes must also rewire the
 * contexts below it.
 */
#include "core/ui/app_size_context.h"

#include "core/ui/rpx.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace vt {

namespace {

// Starts with the object itself, then follows QObject parents, so an attachee that is no item
// measures through the closest item owning it.
QQuickItem* nearestItem(QObject* object)
{
    for (QObject* o = object; o; o = o->parent()) {
        if (auto* item = qobject_cast<QQuickItem*>(o)) {
            return item;
        }
    }
    return nullptr;
}

// The width of the first shown Quick window: where an item made outside any window nearly
// always ends up. Measured against it, a page made before it is placed lays itself out once
// rather than at unit 0 and again when it is placed.
qreal likelyWindowWidth()
{
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->isVisible() && qobject_cast<QQuickWindow*>(window)) {
            return window->width();
        }
    }
    return 0;
}

} // namespace

AppSizeContext::AppSizeContext(QObject* attachee)
    : QObject(attachee)
    , m_item(nearestItem(attachee))
{
    rewire();
}

AppSizeContext* AppSizeContext::existingFor(QObject* object)
{
    // Passing false looks up without creating, so walking the item tree adds no contexts to items
    // that never used the unit.
    return qobject_cast<AppSizeContext*>(qmlAttachedPropertiesObject<Rpx>(object, false));
}

void AppSizeContext::setScope(bool scope)
{
    if (m_scope == scope) {
        return;
    }
    m_scope = scope;
    Q_EMIT scopeChanged();
    // Every item below this one may now measure against another scope.
    rewire();
    if (m_item) {
        rewireDescendants(m_item);
    }
}

void AppSizeContext::setReportedWidth(qreal width)
{
    // qFuzzyCompare compares relatively and is of no use against 0, which is a normal value here;
    // adding 1 to both sides avoids that.
    if (qFuzzyCompare(width + 1, m_reportedWidth + 1)) {
        return;
    }
    m_reportedWidth = width;
    // The width is stored before this call because setScope rewires at once and updateWidth reads
    // it. setScope also emits the shared signal, hence the return. Going back to 0 later leaves
    // the item a scope, measured by its own width.
    if (width > 0 && !m_scope) {
        setScope(true);
        return;
    }
    Q_EMIT scopeChanged();
    rewire();
    if (m_item) {
        rewireDescendants(m_item);
    }
}

void AppSizeContext::rewireDescendants(QQuickItem* item)
{
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (AppSizeContext* context = existingFor(child)) {
            context->rewire();
        }
        rewireDescendants(child);
    }
}

// Old connections are dropped first; otherwise a former ancestor or window would go on triggering
// updates and repeated calls would pile up.
void AppSizeContext::rewire()
{
    for (const QMetaObject::Connection& c : std::as_const(m_tracking)) {
        disconnect(c);
    }
    m_tracking.clear();
    m_widthSource = nullptr;

    if (m_item) {
        // Any change in the ancestor chain can change the scope.
        m_tracking.append(
            connect(m_item, &QQuickItem::windowChanged, this, &AppSizeContext::rewire));
        for (QQuickItem* a = m_item; a; a = a->parentItem()) {
            AppSizeContext* context = a == parent() ? this : existingFor(a);
            if (context && context->isScope()) {
                m_widthSource = a;
                m_tracking.append(
                    connect(a, &QQuickItem::widthChanged, this, &AppSizeContext::updateWidth));
                // Ancestors above the nearest scope cannot affect the result, so neither they nor
                // the scope's own parent are tracked.
                break;
            }
            m_tracking.append(
                connect(a, &QQuickItem::parentChanged, this, &AppSizeContext::rewire));
        }
        // With no scope in the chain the window is the source. An item without a window gets none,
        // and windowChanged brings it back here once it is placed.
        if (!m_widthSource && m_item->window()) {
            m_widthSource = m_item->window();
            m_tracking.append(connect(
                m_item->window(), &QWindow::widthChanged, this, &AppSizeContext::updateWidth));
        }
    }
    updateWidth();
}

void AppSizeContext::updateWidth()
{
    qreal width = 0;
    if (auto* item = qobject_cast<QQuickItem*>(m_widthSource.data())) {
        const AppSizeContext* scope = item == parent() ? this : existingFor(item);
        // A scope reporting 420 gives 420 / 750 = 0.56 per unit, however wide the item itself is.
        width = scope && scope->reportedWidth() > 0 ? scope->reportedWidth() : item->width();
    } else if (auto* window = qobject_cast<QWindow*>(m_widthSource.data())) {
        width = window->width();
    } else if (m_item && !m_item->window()) {
        width = likelyWindowWidth();
    }
    if (qFuzzyCompare(width + 1, m_scopeWidth + 1)) {
        return;
    }
    m_scopeWidth = width;
    Q_EMIT unitChanged();
}

} // namespace vt
