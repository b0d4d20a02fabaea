/*
 * Decides whether to ask for the notification permission, stopping at the first reason not to. The
 * stored refusal and the call check come first, before the platform is asked anything.
 */
#include "domain/notify/startup_permission_prompt.h"

#include "core/platform/call_active_probe.h"
#include "core/platform/message_notification_presenter.h"
#include "core/platform/permission_gateway.h"
#include "core/store/credential_store.h"
#include "core/util/log.h"

namespace vt {

StartupPermissionPrompt::StartupPermissionPrompt(CredentialStore& store, CallActiveProbe& calls,
    PermissionGateway& gateway, MessageNotificationPresenter& presenter)
    : m_store(store)
    , m_calls(calls)
    , m_gateway(gateway)
    , m_presenter(presenter)
{
}

QCoro::Task<> StartupPermissionPrompt::run()
{
    const QString deniedKey = QString::fromLatin1(kDeniedKey);
    if (m_store.getBool(deniedKey)) {
        co_return;
    }
    // Nothing is stored here, so the next run can ask.
    if (m_calls.active()) {
        log::line(QStringLiteral("[权限] 正在通话（含响铃），这次启动不问通知权限"));
        co_return;
    }
    const PermissionStatus status = co_await m_gateway.status(RuntimePermission::notifications);
    switch (status) {
    case PermissionStatus::unsupported:
        // With no status from the gateway, the presenter decides and asks; its answer is not
        // stored.
        if (!co_await m_presenter.notificationsEnabled()) {
            co_await m_presenter.requestPermission();
        }
        co_return;
    case PermissionStatus::granted:
        co_return;
    case PermissionStatus::denied:
    case PermissionStatus::permanentlyDenied:
        break;
    }
    // Both denied states get here. Only a permanent refusal in this answer sets the flag; a plain
    // denial leaves later runs free to ask.
    const PermissionStatus answer = co_await m_gateway.request(RuntimePermission::notifications);
    if (answer == PermissionStatus::permanentlyDenied) {
        co_await m_store.setBool(deniedKey, true);
    }
}

} // namespace vt
