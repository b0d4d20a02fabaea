/*
 * Keeps the ordered tabs of a web window and the id of the shown one, and tells listeners what
 * moved. A change is made in the list or the id first, then the finer signal goes out, and
 * `changed` comes last, when list and active id agree again. Calls with an unknown id or an empty
 * address return without a signal.
 */
#include "features/window/web_tabs_controller.h"

#include "domain/window/desktop_window_args.h"

namespace vt {

WebTabsController::WebTabsController(const QString& title, const QString& url, QObject* parent)
    : QObject(parent)
{
    if (!url.isEmpty()) {
        m_tabs.append(make(title, url));
        m_activeId = m_tabs.constFirst().id;
    }
}

WebTab WebTabsController::make(const QString& title, const QString& url)
{
    WebTab tab;
    tab.id = m_nextId++;
    tab.url = url;
    tab.title = title.isEmpty() ? webWindowTitleOf(url) : title;
    return tab;
}

int WebTabsController::indexOf(int id) const
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs.at(i).id == id) {
            return i;
        }
    }
    return -1;
}

int WebTabsController::activeIndex() const
{
    return indexOf(m_activeId);
}

const WebTab* WebTabsController::active() const
{
    const int index = activeIndex();
    return index < 0 ? nullptr : &m_tabs.at(index);
}

void WebTabsController::open(const QString& title, const QString& url)
{
    if (url.isEmpty()) {
        return;
    }
    const int previous = m_activeId;
    const auto same = std::find_if(
        m_tabs.cbegin(), m_tabs.cend(), [&url](const WebTab& tab) { return tab.url == url; });
    if (same != m_tabs.cend()) {
        m_activeId = same->id;
    } else {
        m_tabs.append(make(title, url));
        m_activeId = m_tabs.constLast().id;
        // Sent before activeChanged, so that a list model has the new row by the time it looks for
        // the new active id.
        Q_EMIT tabInserted(int(m_tabs.size()) - 1);
    }
    if (previous != m_activeId) {
        Q_EMIT activeChanged(previous);
    }
    Q_EMIT changed();
}

void WebTabsController::activate(int id)
{
    if (id == m_activeId || indexOf(id) < 0) {
        return;
    }
    const int previous = m_activeId;
    m_activeId = id;
    Q_EMIT activeChanged(previous);
    Q_EMIT changed();
}

void WebTabsController::close(int id)
{
    const int index = indexOf(id);
    if (index < 0) {
        return;
    }
    const bool wasActive = id == m_activeId;
    m_tabs.removeAt(index);
    Q_EMIT tabRemoved(index);
    if (wasActive) {
        // The index now points at the right-hand neighbour. With tabs 1, 2, 3, closing shown tab 2
        // (index 1) leaves 1, 3 and shows 3; closing shown tab 3 (index 2) leaves 1, 2, and min(2,
        // 1) = 1 shows 2. Id 0 means no tab, as ids start at 1.
        m_activeId = m_tabs.isEmpty() ? 0 : m_tabs.at(std::min(index, int(m_tabs.size()) - 1)).id;
        Q_EMIT activeChanged(id);
    }
    Q_EMIT changed();
}

void WebTabsController::setPageTitle(int id, const QString& text)
{
    const int index = indexOf(id);
    if (index < 0) {
        return;
    }
    const QString trimmed = text.trimmed();
    // A blank title keeps the earlier one, and a repeated one sends no signals.
    if (trimmed.isEmpty() || trimmed == m_tabs.at(index).pageTitle) {
        return;
    }
    m_tabs[index] = m_tabs.at(index).withPageTitle(trimmed);
    Q_EMIT tabChanged(index);
    Q_EMIT changed();
}

} // namespace vt
