#include "domain/session/startup_sequence.h"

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

#include <QPointer>

namespace vt {

namespace {

const QString kChildWindow = QStringLiteral("childWindow");

QCoro::Task<> nothing()
{
    co_return;
}

// A synchronous step as a task.
std::function<QCoro::Task<>()> now(std::function<void()> fn)
{
    return [fn = std::move(fn)]() {
        fn();
        return nothing();
    };
}

} // namespace

StartupSequence::StartupSequence(
    ServiceContainer& container, QStringList entryArgs, QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_entryArgs(std::move(entryArgs))
{
}

StartupSequence::~StartupSequence() = default;

QList<StartupSequence::Step> StartupSequence::mainWindowSteps()
{
    ServiceContainer& c = m_container;
    const StartupHooks& hooks = c.get<StartupHooks>();
    const auto stage = [&hooks](StartupHooks::Stage at) {
        QList<Step> out;
        for (const StartupHooks::Step& step : hooks.steps(at)) {
            out.append({ step.name, step.run });
        }
        return out;
    };
    QList<Step> steps {
        { QStringLiteral("orientation"), [this] { return lockOrientation(); } },
        { QStringLiteral("selfCheck"), now([&c] { c.get<AppConfig>().logSelfCheck(); }) },
        { QStringLiteral("credentialStore"),
            [&c]() -> QCoro::Task<> { co_await c.get<CredentialStore>().open(); } },
    };
    steps << stage(StartupHooks::Stage::Preferences);
    steps << Step { QStringLiteral("language"), [this] { return loadLanguage(); } };
    steps << Step { QStringLiteral("reloadStores"), now([&c] {
                       c.get<ClearedChatsStore>().reload();
                       c.get<SavedAccountsStore>().reload();
                   }) };
    steps << stage(StartupHooks::Stage::Stores);
    steps << Step { QStringLiteral("sessionGuard"), now([&c] {
                       // The router follows the guard from here: the splash page until the
                       // session is ready.
                       c.get<AppRouter>();
                       c.get<SessionGuardFeed>();
                   }) };
    steps << Step { QStringLiteral("sessionBootstrap"),
        [&c] { return c.get<SessionService>().bootstrap(); } };
    steps << stage(StartupHooks::Stage::Session);
    steps << Step { QStringLiteral("sessionChanges"), now([&c] { c.get<SessionChangeRule>(); }) };
    steps << stage(StartupHooks::Stage::Running);
    steps << Step { QStringLiteral("startLine"), now([&c] {
                       const AppConfig& config = c.get<AppConfig>();
                       log::line(QStringLiteral("[启动] ") + config.apiBase()
                           + QStringLiteral(" / ") + config.wssUrl());
                   }) };
    return steps;
}

QStringList StartupSequence::stepNames()
{
    QStringList out { kChildWindow };
    for (const Step& step : mainWindowSteps()) {
        out.append(step.name);
    }
    return out;
}

QCoro::Task<bool> StartupSequence::run()
{
    QPointer<StartupSequence> self(this);
    // The UI binding is the engine's QML engine, made before we run.
    Q_EMIT stepStarted(kChildWindow);
    const bool childWindow = co_await m_container.get<StartupHooks>().runChildWindow(m_entryArgs);
    if (!self) {
        co_return false;
    }
    Q_EMIT stepFinished(kChildWindow);
    if (childWindow) {
        co_return false;
    }
    // The service container is the engine's, made with it.
    for (const Step& step : mainWindowSteps()) {
        Q_EMIT stepStarted(step.name);
        co_await step.run();
        if (!self) {
            co_return false;
        }
        Q_EMIT stepFinished(step.name);
    }
    co_return true;
}

QCoro::Task<> StartupSequence::lockOrientation()
{
    StartupHooks& hooks = m_container.get<StartupHooks>();
    const bool inTime = co_await waitAtMost(m_container.get<Clock>(), kOrientationLimitMs,
        hooks.lockOrientation(), QStringLiteral("[启动]"));
    if (!inTime) {
        log::line(QStringLiteral("[启动] 没有界面可锁方向，先继续"));
    }
}

QCoro::Task<> StartupSequence::loadLanguage()
{
    // The stored language when it is one of ours, else the system's.
    const QString code = m_container.get<LocaleController>().code();
    co_await m_container.get<AppI18n>().load(code);
}

} // namespace vt
