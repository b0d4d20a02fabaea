/*
 * Carries one update check from the repository's answer to opening the new build's address. A
 * caught error and a refused address end up in one failure text, handled ahead of the no-update
 * case. A manual run reports both outcomes with toasts, a silent one does not. The startup entry
 * point spawns the same coroutine as a silent run.
 */
#include "domain/mine/app_update_flow.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/ui/dialogs.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/api/update_api.h"
#include "domain/mine/update_repository.h"

#include <QUrl>

namespace vt {

namespace {

const QString kTag = QStringLiteral("[更新]");

} // namespace

AppUpdateFlow::AppUpdateFlow(const Services& services, TargetPlatform platform)
    : m_repository(services.repository)
    , m_api(services.api)
    , m_i18n(services.i18n)
    , m_notices(services.notices)
    , m_dialogs(services.dialogs)
    , m_launcher(services.launcher)
    , m_platform(platform)
{
}

OwnedTask<> AppUpdateFlow::runAppUpdate(QPointer<QQuickItem> context, bool manual)
{
    const auto done = [&] { Q_EMIT finished(manual); };
    std::optional<AppUpdateInfo> entry;
    QString failure;
    try {
        entry = co_await m_repository.check(m_platform);
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    if (entry && !m_api.isOnUpdateHost(entry->url)) {
        // Only the configured host over https: never a local file or another site.
        failure = QStringLiteral("更新地址不在更新站点上，已拒绝：") + entry->url;
        entry.reset();
    }
    // Tested before the entry, because a failed check leaves the entry empty too and would
    // otherwise be reported as no update.
    if (!failure.isEmpty()) {
        log::warn(kTag, QStringLiteral("检查失败"), failure);
        if (manual) {
            m_notices.toast(m_i18n.t(QStringLiteral("app.checkFail")));
        }
        done();
        co_return;
    }
    if (!entry) {
        if (manual) {
            m_notices.toast(m_i18n.t(QStringLiteral("app.noNv")));
        }
        done();
        co_return;
    }
    // The page may have been destroyed during the check, which nulls the QPointer.
    if (!context) {
        done();
        co_return;
    }
    // An entry without a version name is shown by its build code, so code 42 reads as "42".
    const QString version
        = entry->version.isEmpty() ? QString::number(entry->code) : entry->version;
    ConfirmOptions options;
    options.confirmLabel = m_i18n.t(QStringLiteral("app.updateNow"));
    // Built before the await: GCC 12 rejects a braced list inside a co_await expression.
    QVariantMap params;
    params.insert(QStringLiteral("version"), version);
    const QString question = m_i18n.t(QStringLiteral("app.updateConfirm"), params);
    const bool agreed = co_await m_dialogs.showZavixConfirm(context, question, options);
    // The page is tested again because it can go away while the dialog is open.
    if (agreed && context) {
        log::info(kTag, QStringLiteral("打开新版本"), entry->toString());
        m_launcher.launch(QUrl(entry->url, QUrl::StrictMode));
    }
    done();
}

void AppUpdateFlow::runStartupUpdateCheck(QPointer<QQuickItem> context)
{
    if (m_startupStarted) {
        return;
    }
    // Set before spawning and not reset here, so a failed startup check is not retried by a later
    // call.
    m_startupStarted = true;
    spawn(runAppUpdate(std::move(context), false), kTag, QStringLiteral("检查失败"));
}

} // namespace vt
