/*
 * Runs the platform's health check and publishes its outcome as status, hint and busy flag.
 * Construction and each return to the foreground lead to refresh(), which raises the busy flag and
 * spawns the check; the check stores its result, lowers the flag and then signals.
 */
#include "core/platform/system_health_notifier.h"

#include "core/platform/app_foreground.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

namespace vt {

SystemHealthNotifier::SystemHealthNotifier(
    BackgroundHealth& adapter, AppForeground& foreground, QObject* parent)
    : QObject(parent)
    , m_adapter(adapter)
    , m_foreground(foreground.value())
{
    connect(&foreground, &AppForeground::changed, this, [this](bool value) {
        // Only a change from background to foreground counts; a repeated true starts nothing.
        const bool back = value && !m_foreground;
        m_foreground = value;
        if (back) {
            refresh();
        }
    });
    refresh();
}

void SystemHealthNotifier::refresh()
{
    // A request during a running check is dropped, not queued.
    if (m_busy) {
        return;
    }
    m_busy = true;
    Q_EMIT changed();
    spawn(runCheck(), QStringLiteral("[系统健康]"));
}

OwnedTask<> SystemHealthNotifier::runCheck()
{
    ++m_checks;
    QString status = QStringLiteral("ready");
    SystemHealthHint hint = SystemHealthHint::none;
    try {
        hint = co_await m_adapter.check();
    } catch (const std::exception& e) {
        status = QStringLiteral("error");
        log::warn(u"[系统健康]", u"检查失败", QString::fromUtf8(e.what()));
    }
    m_status = status;
    // A failed check clears an earlier hint, so healthy() returns true while the status is
    // "error".
    m_hint = status == u"ready" ? hint : SystemHealthHint::none;
    m_busy = false;
    Q_EMIT changed();
    Q_EMIT checked();
}

void SystemHealthNotifier::fixHint()
{
    // The hint is passed by value, so a check that finishes meanwhile doesn't change what is being
    // fixed.
    spawn(runFix(m_hint), QStringLiteral("[系统健康]"));
}

OwnedTask<> SystemHealthNotifier::runFix(SystemHealthHint hint)
{
    try {
        co_await m_adapter.fix(hint);
    } catch (const std::exception& e) {
        log::warn(u"[系统健康]", u"打开修复入口失败", QString::fromUtf8(e.what()));
    }
}

} // namespace vt
