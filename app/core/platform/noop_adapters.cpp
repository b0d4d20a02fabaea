/*
 * Completes the asynchronous adapter calls without doing any work, each with a fixed answer that
 * lets its caller carry on.
 */
#include "core/platform/noop_adapters.h"

#include "core/platform/system_app_installer.h"
#include "core/platform/system_app_uninstaller.h"
#include "core/util/clock.h"

#include <QCoreApplication>

namespace vt {

QCoro::Task<> NoopCallKeepAlive::start(bool)
{
    // An empty body would not be a coroutine; co_return makes it one, so it returns a finished
    // task.
    co_return;
}
QCoro::Task<> NoopCallKeepAlive::stop()
{
    co_return;
}
QCoro::Task<bool> NoopCallKeepAlive::isRunning()
{
    co_return false;
}
QCoro::Task<bool> NoopCallKeepAlive::hasNotificationPermission()
{
    co_return true;
}
QCoro::Task<bool> NoopCallKeepAlive::requestNotificationPermission()
{
    co_return true;
}

QCoro::Task<SystemHealthHint> NoopBackgroundHealth::check()
{
    // With `none` the notifications-off banner stays hidden.
    co_return SystemHealthHint::none;
}
QCoro::Task<bool> NoopBackgroundHealth::fullScreenCallAllowed()
{
    co_return true;
}
QCoro::Task<> NoopBackgroundHealth::fix(SystemHealthHint)
{
    co_return;
}

QCoro::Task<> NoopAudioSessionConfigurator::configureForMusic()
{
    co_return;
}

bool openAppSettings()
{
    // False reports that no settings page was opened.
    return false;
}

} // namespace vt
