/*
 * Opens "tel:" addresses, in any letter case, through the desktop's handler and refuses every
 * other scheme.
 */
#include "core/platform/url_launcher.h"

#include <QDesktopServices>

namespace vt {

std::unique_ptr<UrlLauncher> ServiceFactory<UrlLauncher>::create(ServiceContainer&)
{
    return std::make_unique<SystemUrlLauncher>();
}

bool SystemUrlLauncher::launch(const QUrl& url)
{
    // A relative URL has an empty scheme and is refused too.
    if (url.scheme().compare(QLatin1String("tel"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace vt
