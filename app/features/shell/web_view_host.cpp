/*
 * Holds one flag, whether views may use the embedded engine, and filters the addresses that may be
 * opened. The flag starts from the process setup and can change later through setEngineAvailable;
 * openInBrowser applies the same address rule as isLoadable.
 */
#include "features/shell/web_view_host.h"

#include "core/ui/desktop_flags.h"
#include "core/util/engine_service.h"
#include "core/util/log.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace vt {

WebViewHost::WebViewHost(QObject* parent)
    : QObject(parent)
    , m_engineAvailable(engineInitialised() && !DesktopFlags::underTest())
{
}

WebViewHost* WebViewHost::create(QQmlEngine* qmlEngine, QJSEngine* jsEngine)
{
    Q_UNUSED(qmlEngine);
    return engineService<WebViewHost>(jsEngine);
}

bool WebViewHost::engineInitialised()
{
    return QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
}

void WebViewHost::setEngineAvailable(bool available)
{
    // An unchanged value emits nothing, so bindings are not run again for it.
    if (m_engineAvailable == available) {
        return;
    }
    m_engineAvailable = available;
    Q_EMIT engineAvailableChanged();
}

bool WebViewHost::isLoadable(const QString& address) const
{
    const QUrl url(address, QUrl::StrictMode);
    // "about:blank" has no host and is refused here, before its scheme is looked at.
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool WebViewHost::openInBrowser(const QString& address) const
{
    if (!isLoadable(address)) {
        return false;
    }
    // True means the system accepted the request, not that the page loaded.
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void WebViewHost::reportStartFailure(const QString& error) const
{
    log::warnLine(QStringLiteral("[webview] WebView2 没起来，退回系统浏览器那一页：") + error);
}

} // namespace vt
