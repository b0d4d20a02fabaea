#pragma once

#include "core/platform/platform_adapters.h"

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>

namespace vt {

class AppI18n;
class BackgroundHealth;
class CredentialStore;
class Dialogs;

// The permission gate that screens call before using the microphone or camera. `context` is
// the asking screen: once it is gone, no guide is shown and the answer is false.
class PermissionGuide {
public:
    PermissionGuide(PermissionGateway& gateway, Dialogs& dialogs, AppI18n& i18n);

    QCoro::Task<bool> ensurePermission(
        QPointer<QQuickItem> context, RuntimePermission permission, QString reasonKey);
    QCoro::Task<bool> ensureCallPermissions(QPointer<QQuickItem> context, bool video);
    // A dialog with the reason; "settings" opens the system settings page.
    QCoro::Task<> showPermissionGuide(QPointer<QQuickItem> context, QString reasonKey);

    // Before a call: only a platform whose adapter reports a missing full-screen permission
    // would show anything; here nothing is shown and nothing is written.
    static QCoro::Task<> remindFullScreenBeforeCall(
        QPointer<QQuickItem> context, BackgroundHealth& health, const CredentialStore& prefs);

    // What a screen awaits before it starts a call: the microphone (and for video the camera),
    // then the full-screen reminder. False when a permission is missing or `context` went.
    QCoro::Task<bool> beforeCall(QPointer<QQuickItem> context, bool video, BackgroundHealth& health,
        const CredentialStore& prefs);

private:
    PermissionGateway& m_gateway;
    Dialogs& m_dialogs;
    AppI18n& m_i18n;
};

} // namespace vt
