/*
 * Coroutines that obtain microphone and camera access before a call and explain a refusal in a
 * dialog. beforeCall() runs ensureCallPermissions(), which calls ensurePermission() for one device
 * at a time, and then the full-screen check. The asking screen can be destroyed while a coroutine
 * is suspended, so the QPointer is tested again after waiting.
 */
#include "core/ui/permission_guide.h"

#include "core/i18n/app_i18n.h"
#include "core/store/credential_store.h"
#include "core/ui/dialogs.h"

namespace vt {

namespace {

// A platform that has no such permission must not block the call, so unsupported passes too.
bool passes(PermissionStatus status)
{
    return status == PermissionStatus::granted || status == PermissionStatus::unsupported;
}

} // namespace

PermissionGuide::PermissionGuide(PermissionGateway& gateway, Dialogs& dialogs, AppI18n& i18n)
    : m_gateway(gateway)
    , m_dialogs(dialogs)
    , m_i18n(i18n)
{
}

// The status is read first, so a permission already granted causes no request. After a refusal the
// answer stays false even if the user opens the settings; the caller has to ask again.
QCoro::Task<bool> PermissionGuide::ensurePermission(
    QPointer<QQuickItem> context, RuntimePermission permission, QString reasonKey)
{
    if (passes(co_await m_gateway.status(permission))) {
        co_return true;
    }
    if (passes(co_await m_gateway.request(permission))) {
        co_return true;
    }
    if (context) {
        co_await showPermissionGuide(context, reasonKey);
    }
    co_return false;
}

QCoro::Task<bool> PermissionGuide::ensureCallPermissions(QPointer<QQuickItem> context, bool video)
{
    const bool microphone = co_await ensurePermission(
        context, RuntimePermission::microphone, QStringLiteral("perm.needMic"));
    // A refused microphone ends the check here, so the camera is not requested and no second
    // dialog follows.
    if (!microphone || !video) {
        co_return microphone;
    }
    if (!context) {
        co_return false;
    }
    co_return co_await ensurePermission(
        context, RuntimePermission::camera, QStringLiteral("perm.needCamera"));
}

QCoro::Task<> PermissionGuide::showPermissionGuide(QPointer<QQuickItem> context, QString reasonKey)
{
    ConfirmOptions options;
    options.cancelLabel = m_i18n.t(QStringLiteral("common.cancel"));
    options.confirmLabel = m_i18n.t(QStringLiteral("common.gotoAuth"));
    const QString text = m_i18n.t(reasonKey);
    if (co_await m_dialogs.showZavixConfirm(context, text, options)) {
        (void)openAppSettings();
    }
}

// health and prefs are held by reference across the waits and must outlive the task.
QCoro::Task<bool> PermissionGuide::beforeCall(QPointer<QQuickItem> context, bool video,
    BackgroundHealth& health, const CredentialStore& prefs)
{
    if (!context || !co_await ensureCallPermissions(context, video) || !context) {
        co_return false;
    }
    co_await remindFullScreenBeforeCall(context, health, prefs);
    co_return !context.isNull();
}

QCoro::Task<> PermissionGuide::remindFullScreenBeforeCall(
    QPointer<QQuickItem> context, BackgroundHealth& health, const CredentialStore& prefs)
{
    if (!context || prefs.getBool(QStringLiteral("fullScreenCallHintShown"))) {
        co_return;
    }
    // Read for platforms that need it; a missing permission shows nothing here.
    (void)co_await health.fullScreenCallAllowed();
}

} // namespace vt
