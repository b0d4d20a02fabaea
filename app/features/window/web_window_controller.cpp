/*
 * Joins the tab controller to the web window's page and its native window. QML calls are passed on
 * to the controller, whose `changed` signal comes back through tabsChanged, which refreshes the
 * properties and then either retitles the window or closes it when no tab is left.
 */
#include "features/window/web_window_controller.h"

#include "core/platform/desktop_window_native.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "features/window/web_tabs_controller.h"

namespace vt {

WebWindowController::WebWindowController(
    WebTabsController& tabs, DesktopWindowNative& window, QObject* parent)
    : QObject(parent)
    , m_tabs(&tabs)
    , m_window(window)
    , m_model(tabs)
{
    connect(&tabs, &WebTabsController::changed, this, &WebWindowController::tabsChanged);
}

WebWindowController::~WebWindowController() = default;

int WebWindowController::activeIndex() const
{
    // With the controller gone, the three getters answer as for an empty window: -1, 0 and 0.
    return m_tabs ? m_tabs->activeIndex() : -1;
}

int WebWindowController::activeId() const
{
    return m_tabs ? m_tabs->activeId() : 0;
}

int WebWindowController::count() const
{
    return m_tabs ? int(m_tabs->tabs().size()) : 0;
}

void WebWindowController::activate(int id)
{
    if (m_tabs) {
        m_tabs->activate(id);
    }
}

void WebWindowController::close(int id)
{
    if (m_tabs) {
        m_tabs->close(id);
    }
}

void WebWindowController::setPageTitle(int id, const QString& title)
{
    if (m_tabs) {
        m_tabs->setPageTitle(id, title);
    }
}

void WebWindowController::tabsChanged()
{
    // One signal serves activeIndex, activeId and count, so it goes out for each controller
    // change, even a page title that moved none of them.
    Q_EMIT activeChanged();
    if (!m_tabs) {
        return;
    }
    if (const WebTab* active = m_tabs->active()) {
        // The page chose its title: the window's title bar shows it by the one rule.
        const QString label = outside::shownName(active->label());
        log::line(QStringLiteral("[网页窗] %1 个标签，当前=").arg(m_tabs->tabs().size()) + label);
        // The lambda takes the window and the title as parameters and captures nothing: a
        // coroutine keeps its parameters in its own frame, while captures would end with the
        // lambda object at the end of this statement.
        spawn(
            [](DesktopWindowNative* window, QString title) -> OwnedTask<> {
                co_await window->setTitle(std::move(title));
            }(&m_window, label),
            QStringLiteral("[网页窗]"));
        return;
    }
    // m_closing keeps a further `changed` from asking for a second close.
    if (m_tabs->isEmpty() && !m_closing) {
        m_closing = true;
        log::line(QStringLiteral("[网页窗] 标签关光了，这扇窗跟着关"));
        // Plain: a close runs to its end once asked.
        spawn(&m_window, m_window.close(), QStringLiteral("[网页窗]"));
    }
}

} // namespace vt
