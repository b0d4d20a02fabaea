#include "domain/session/startup_hooks.h"

namespace vt {

StartupHooks::StartupHooks(QObject* parent)
    : QObject(parent)
{
}

StartupHooks::StartupHooks(ServiceContainer&)
    : StartupHooks(static_cast<QObject*>(nullptr))
{
}

StartupHooks::~StartupHooks() = default;

QCoro::Task<bool> StartupHooks::runChildWindow(QStringList args)
{
    Q_UNUSED(args);
    co_return false;
}

} // namespace vt
