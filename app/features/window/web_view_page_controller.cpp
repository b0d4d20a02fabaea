/*
 * Backs the in-app web page: keeps the trimmed address if it counts as a web link, offers it to a
 * separate window, and pops the page once the opener has accepted it.
 */
#include "features/window/web_view_page_controller.h"

#include "core/router/app_router.h"
#include "domain/window/link_opener.h"
#include "domain/window/link_window_flags.h"

namespace vt {

WebViewPageController::WebViewPageController(QString title, QString src, LinkOpener& opener,
    LinkWindowFlags& flags, AppRouter& router, QObject* parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_src(LinkOpener::isWebLink(src.trimmed()) ? src.trimmed() : QString())
    , m_opener(opener)
    , m_flags(flags)
    , m_router(router)
{
}

bool WebViewPageController::handOverToWindow()
{
    if (m_src.isEmpty() || m_flags.webWindowHost()) {
        return false;
    }
    // The page closes after acceptance and not before, so a refusal leaves it open.
    if (!m_opener.openExternalLinkWindow(m_src)) {
        return false;
    }
    close();
    return true;
}

void WebViewPageController::close()
{
    if (m_router.canPop()) {
        m_router.pop();
    }
}

} // namespace vt
