/*
 * Lays out the engine's own start-up as named steps grouped into stages, and joins them with the
 * start-up hooks into one sequence. Building the plan creates no service; the steps do that when
 * they run, so moving a step also moves the creation of its services. Later stages rely on earlier
 * ones: the preference store is opened before the stores reload, and the session comes after both.
 */
#include "composition/services/services.h"

#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/service_container.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/saved_accounts_store.h"
#include "domain/session/bounded_wait.h"
#include "domain/session/session_change_rule.h"
#include "domain/session/session_guard_feed.h"
#include "domain/session/session_service.h"
#include "domain/session/startup_hooks.h"

namespace vt {

namespace {

using Step = StartupSequence::Step;

// Gives an already finished task, for steps that have nothing to wait for.
QCoro::Task<> nothing()
{
    co_return;
}

// A synchronous step as a task.
std::function<QCoro::Task<>()> now(std::function<void()> fn)
{
    // Not a coroutine: fn runs at once when the step is called, so an exception from it leaves
    // that call directly instead of being held in the task.
    return [fn = std::move(fn)]() {
        fn();
        return nothing();
    };
}

QCoro::Task<> lockOrientation(ServiceContainer& c)
{
    StartupHooks& hooks = c.get<StartupHooks>();
    // Waits for the orientation lock only up to the limit. A false result is logged and start-up
    // carries on, so a missing window cannot hold it up for good.
    const bool inTime = co_await waitAtMost(c.get<Clock>(), StartupSequence::kOrientationLimitMs,
        hooks.lockOrientation(), QStringLiteral("[启动]"));
    if (!inTime) {
        log::line(QStringLiteral("[启动] 没有界面可锁方向，先继续"));
    }
}

QCoro::Task<> loadLanguage(ServiceContainer& c)
{
    // The stored language when it is one of ours, else the system's.
    const QString code = c.get<LocaleController>().code();
    // The code is a local variable and so stays in the coroutine frame until loading has finished.
    co_await c.get<AppI18n>().load(code);
}

} // namespace

// Each step makes the services it needs when it runs: their order of creation is the order
// of start-up.
StartupSequence::Plan startupPlan(ServiceContainer& c)
{
    // The steps capture the container by reference, so the plan must not outlive it.
    StartupSequence::Plan plan;
    plan.preferences = {
        { QStringLiteral("orientation"), [&c] { return lockOrientation(c); } },
        { QStringLiteral("selfCheck"), now([&c] { c.get<AppConfig>().logSelfCheck(); }) },
        { QStringLiteral("credentialStore"),
            [&c]() -> QCoro::Task<> { co_await c.get<CredentialStore>().open(); } },
    };
    plan.stores = {
        { QStringLiteral("language"), [&c] { return loadLanguage(c); } },
        { QStringLiteral("reloadStores"), now([&c] {
             // Both stores read from the preferences, so this has to come after the
             // credentialStore step of the earlier stage.
             c.get<ClearedChatsStore>().reload();
             c.get<SavedAccountsStore>().reload();
         }) },
    };
    plan.session = {
        { QStringLiteral("sessionGuard"), now([&c] {
             // The router follows the guard from here: the splash page until the session
             // is ready.
             c.get<AppRouter>();
             // Asked for only to have it built; the result is not needed. It must precede the
             // bootstrap so that the feed is there when the session changes.
             c.get<SessionGuardFeed>();
         }) },
        { QStringLiteral("sessionBootstrap"),
            [&c] { return c.get<SessionService>().bootstrap(); } },
    };
    plan.running = {
        { QStringLiteral("sessionChanges"), now([&c] { c.get<SessionChangeRule>(); }) },
    };
    plan.last = {
        { QStringLiteral("startLine"), now([&c] {
             const AppConfig& config = c.get<AppConfig>();
             log::line(QStringLiteral("[启动] ") + config.apiBase() + QStringLiteral(" / ")
                 + config.wssUrl());
         }) },
    };
    return plan;
}

std::unique_ptr<StartupSequence> startupSequence(ServiceContainer& services, QStringList entryArgs)
{
    return std::make_unique<StartupSequence>(
        services.get<StartupHooks>(), startupPlan(services), std::move(entryArgs));
}

} // namespace vt
