#include "core/platform/noop_adapters.h"

#include "core/platform/system_app_installer.h"
#include "core/platform/system_app_uninstaller.h"
#include "core/util/clock.h"

#include <QCoreApplication>

namespace vt {

QCoro::Task<> NoopCallKeepAlive::start(bool)
{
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
    return false;
}

std::unique_ptr<CallWindow> ServiceFactory<CallWindow>::create(ServiceContainer&)
{
    return std::make_unique<NoopCallWindow>();
}
std::unique_ptr<CallKit> ServiceFactory<CallKit>::create(ServiceContainer&)
{
    return std::make_unique<NoopCallKit>();
}
std::unique_ptr<CallPip> ServiceFactory<CallPip>::create(ServiceContainer&)
{
    return std::make_unique<NoopCallPip>();
}
std::unique_ptr<CallKeepAlive> ServiceFactory<CallKeepAlive>::create(ServiceContainer&)
{
    return std::make_unique<NoopCallKeepAlive>();
}
std::unique_ptr<BackgroundHealth> ServiceFactory<BackgroundHealth>::create(ServiceContainer&)
{
    return std::make_unique<NoopBackgroundHealth>();
}
std::unique_ptr<AudioSessionConfigurator> ServiceFactory<AudioSessionConfigurator>::create(
    ServiceContainer&)
{
    return std::make_unique<NoopAudioSessionConfigurator>();
}
std::unique_ptr<AppInstaller> ServiceFactory<AppInstaller>::create(ServiceContainer&)
{
    return std::make_unique<SystemAppInstaller>();
}
std::unique_ptr<AppUninstaller> ServiceFactory<AppUninstaller>::create(ServiceContainer& c)
{
    return std::make_unique<SystemAppUninstaller>(
        SystemAppUninstaller::executableDirectory(), [](int code) { QCoreApplication::exit(code); },
        &c.get<Clock>());
}

} // namespace vt
