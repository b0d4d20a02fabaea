/*
 * Sends a confirmed link to an external window if the opener provides one, otherwise to the in-app
 * web view, and moves nowhere when the web-link check fails.
 */
#include "features/link/link_page_controller.h"

#include "core/router/app_router.h"
#include "domain/window/link_opener.h"

#include <QUrl>

namespace vt {

// m_host is parsed from m_url because the parameter has been moved from, so m_url must stay
// declared first.
LinkPageController::LinkPageController(
    QString url, LinkOpener& opener, AppRouter& router, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_host(QUrl(m_url, QUrl::TolerantMode).host())
    , m_opener(opener)
    , m_router(router)
{
}

bool LinkPageController::canContinue() const
{
    return LinkOpener::isWebLink(m_url);
}

void LinkPageController::continueToLink()
{
    if (!canContinue()) {
        return;
    }
    if (m_opener.openExternalLinkWindow(m_url)) {
        close();
        return;
    }
    // Replacing drops this page from the stack, so back skips it.
    m_router.replace(buildLocation(QStringLiteral("/mine/webview"),
        { { QStringLiteral("title"), m_host }, { QStringLiteral("src"), m_url } }));
}

void LinkPageController::close()
{
    if (m_router.canPop()) {
        m_router.pop();
    }
}

} // namespace vt
