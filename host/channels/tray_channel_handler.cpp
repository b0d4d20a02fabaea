/*
 * Passes the texts of a "configure" call to a tray icon held by reference, which has to outlive
 * this handler.
 */
#include "channels/tray_channel_handler.h"

#include "channels/arguments.h"
#include "platform/host_log.h"
#include "platform/tray_icon.h"

namespace vt::host {

TrayChannelHandler::TrayChannelHandler(platform::TrayIcon& tray)
    : m_tray(tray)
{
}

MethodResult TrayChannelHandler::handle(const MethodCall& call)
{
    if (call.method != u"configure") {
        return MethodResult::notImplemented();
    }
    if (!isMap(call.arguments)) {
        return MethodResult::error(
            QStringLiteral("bad_args"), QStringLiteral("configure 需要一个 {open,exit,balloon}"));
    }
    const QVariantMap texts = call.arguments.toMap();
    // All three texts go out in one call, so a key the map lacks is passed on as whatever
    // stringArg makes of an invalid variant.
    m_tray.setLabels(stringArg(texts.value(QStringLiteral("open"))),
        stringArg(texts.value(QStringLiteral("exit"))),
        stringArg(texts.value(QStringLiteral("balloon"))));
    platform::hostLog(QStringLiteral("[托盘] 菜单和气泡的文案已更新 (tray-configured)"));
    return MethodResult::success(true);
}

} // namespace vt::host
