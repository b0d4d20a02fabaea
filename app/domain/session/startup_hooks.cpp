#include "domain/session/startup_hooks.h"

#include "domain/notify/notice_handler.h"

namespace vt {

StartupHooks::StartupHooks(QObject* parent)
    : QObject(parent)
{
}

StartupHooks::StartupHooks(ServiceContainer& container)
    : StartupHooks(static_cast<QObject*>(nullptr))
{
    m_container = &container;
}

StartupHooks::~StartupHooks() = default;

QCoro::Task<bool> StartupHooks::runChildWindow(QStringList args)
{
    Q_UNUSED(args);
    co_return false;
}

void StartupHooks::startNoticeHandler()
{
    if (m_container) {
        m_container->get<NoticeHandler>().start();
    }
}

} // namespace vt
