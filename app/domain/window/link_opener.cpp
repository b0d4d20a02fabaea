/*
 * Sends a tapped link to one destination chosen by its safety class. openChatLink() refuses
 * whatever isWebLink() rejects, pushes third-party and blocked links to their own pages, and tries
 * openExternalLinkWindow() for official ones, with the in-app web page as the fallback when that
 * returns false.
 */
#include "domain/window/link_opener.h"

#include "core/router/app_router.h"
#include "core/text/link_text.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "domain/window/desktop_window_args.h"
#include "domain/window/desktop_window_service.h"
#include "domain/window/link_window_flags.h"

#include <QUrl>

namespace vt {

LinkOpener::LinkOpener(
    AppRouter& router, DesktopWindowService& windows, LinkWindowFlags& flags, QObject* parent)
    : QObject(parent)
    , m_router(router)
    , m_windows(windows)
    , m_flags(flags)
{
}

bool LinkOpener::isWebLink(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"http" || scheme == u"https")
        && !text::hostOfUrl(url).isEmpty();
}

void LinkOpener::openChatLink(const QString& link)
{
    if (!isWebLink(link)) {
        // Local files, scripts and other programs' schemes are never opened from a link.
        const QString scheme = QUrl(link).scheme();
        log::line(QStringLiteral("[链接] 只开 http/https 链接，这个不开：")
            + (scheme.isEmpty() ? QStringLiteral("（没有协议或主机）") : scheme + u':'));
        return;
    }
    const QVariantMap byUrl { { QStringLiteral("url"), link } };
    switch (text::linkSafetyOf(link)) {
    case text::LinkSafety::thirdParty:
        m_router.push(buildLocation(QStringLiteral("/mine/linkConfirm"), byUrl));
        return;
    case text::LinkSafety::blocked:
        m_router.push(buildLocation(QStringLiteral("/mine/linkBlocked"), byUrl));
        return;
    case text::LinkSafety::official:
        break;
    }
    if (openExternalLinkWindow(link)) {
        return;
    }
    m_router.push(buildLocation(QStringLiteral("/mine/webview"),
        { { QStringLiteral("title"), QUrl(link).host() }, { QStringLiteral("src"), link } }));
}

bool LinkOpener::openExternalLinkWindow(const QString& url)
{
    if (url.isEmpty() || !m_flags.linkWindow()) {
        return false;
    }
    // QML can call this method directly, so the address is checked here as well as in
    // openChatLink().
    if (!isWebLink(url)) {
        log::line(QStringLiteral("[链接] 网页窗只开 http/https 地址，这个不交过去"));
        return false;
    }
    // Plain: the window opens whatever becomes of the opener.
    spawn(this, m_windows.openWeb(webWindowTitleOf(url), url), QStringLiteral("[窗口]"),
        QStringLiteral("开网页窗失败"));
    // True means the request was handed on, not that a window is up: openWeb() finishes later, and
    // a failure there is logged without reaching this caller.
    return true;
}

} // namespace vt
