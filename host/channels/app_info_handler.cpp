/*
 * Answers `version` with a map of the name and code fixed at construction, and reports every other
 * method as not implemented.
 */
#include "channels/app_info_handler.h"

namespace vt::host {

// Text without a plus sign becomes the name whole.
AppInfoHandler::AppInfoHandler(QString versionText, int buildNumber)
    : m_name(versionText.section(u'+', 0, 0))
    , m_code(buildNumber)
{
}

MethodResult AppInfoHandler::handle(const MethodCall& call) const
{
    if (call.method != u"version") {
        return MethodResult::notImplemented();
    }
    return MethodResult::success(
        QVariantMap { { QStringLiteral("name"), m_name }, { QStringLiteral("code"), m_code } });
}

} // namespace vt::host
