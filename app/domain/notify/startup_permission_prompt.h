#pragma once

#include <QCoroTask>

namespace vt {

class CallActiveProbe;
class CredentialStore;
class MessageNotificationPresenter;
class PermissionGateway;

// Asks once per start for the notification permission, unless the user refused it for good
// or a call is ringing or running. Run by the home shell after its start-up update check.
class StartupPermissionPrompt {
public:
    static constexpr const char* kDeniedKey = "notificationPermissionPermanentlyDenied";

    StartupPermissionPrompt(CredentialStore& store, CallActiveProbe& calls,
        PermissionGateway& gateway, MessageNotificationPresenter& presenter);

    QCoro::Task<> run();

private:
    CredentialStore& m_store;
    CallActiveProbe& m_calls;
    PermissionGateway& m_gateway;
    MessageNotificationPresenter& m_presenter;
};

} // namespace vt
