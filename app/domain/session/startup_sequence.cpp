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
const QString kPlayerPath = QStringLiteral("/tunora/player");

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
    return {
        { QStringLiteral("orientation"), [this] { return lockOrientation(); } },
        { QStringLiteral("selfCheck"), now([&c] { c.get<AppConfig>().logSelfCheck(); }) },
        { QStringLiteral("credentialStore"),
            []() -> QCoro::Task<> { co_await CredentialStore::init(); } },
        { QStringLiteral("tunoraStore"), [&c] { return c.get<StartupHooks>().initTunoraStore(); } },
        { QStringLiteral("language"), [this] { return loadLanguage(); } },
        { QStringLiteral("reloadStores"), now([&c] {
             c.get<ClearedChatsStore>().reload();
             c.get<SavedAccountsStore>().reload();
         }) },
        { QStringLiteral("tunoraAudio"), [this] { return initTunoraAudio(); } },
        { QStringLiteral("sessionGuard"), now([&c] {
             // The router follows the guard from here: the splash page until the session is
             // ready.
             c.get<AppRouter>();
             c.get<SessionGuardFeed>();
         }) },
        { QStringLiteral("sessionBootstrap"),
            [&c] { return c.get<SessionService>().bootstrap(); } },
        { QStringLiteral("chatSync"), now([&c] { c.get<StartupHooks>().startChatSync(); }) },
        { QStringLiteral("sessionChanges"), now([&c] { c.get<SessionChangeRule>(); }) },
        { QStringLiteral("callSync"), now([&c] { c.get<StartupHooks>().startCallSync(); }) },
        { QStringLiteral("groupCallSync"),
            now([&c] { c.get<StartupHooks>().startGroupCallSync(); }) },
        { QStringLiteral("noticeHandler"),
            now([&c] { c.get<StartupHooks>().startNoticeHandler(); }) },
        { QStringLiteral("mediaNotificationTaps"), now([this] { watchMediaNotificationTaps(); }) },
        { QStringLiteral("startLine"), now([&c] {
             const AppConfig& config = c.get<AppConfig>();
             log::line(QStringLiteral("[启动] ") + config.apiBase() + QStringLiteral(" / ")
                 + config.wssUrl());
         }) },
    };
}

QStringList StartupSequence::stepNames()
{
    ServiceContainer scratch;
    StartupSequence names(scratch, {});
    QStringList out { kChildWindow };
    for (const Step& step : names.mainWindowSteps()) {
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
        hooks.lockPortraitOrientation(), QStringLiteral("[启动]"));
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

QCoro::Task<> StartupSequence::initTunoraAudio()
{
    try {
        co_await m_container.get<StartupHooks>().initTunoraAudio();
    } catch (const std::exception& e) {
        log::warn(u"[Tunora]", u"媒体会话启动失败", QString::fromUtf8(e.what()));
    }
}

void StartupSequence::watchMediaNotificationTaps()
{
    QPointer<ServiceContainer> container(&m_container);
    StartupHooks& hooks = m_container.get<StartupHooks>();
    connect(&hooks, &StartupHooks::mediaNotificationTapped, &hooks, [container](bool open) {
        if (!open || !container) {
            return;
        }
        try {
            AppRouter& router = container->get<AppRouter>();
            if (router.path() != kPlayerPath) {
                router.push(kPlayerPath);
            }
        } catch (const std::exception& e) {
            log::line(
                QStringLiteral("[Tunora] 点通知回播放页失败：") + QString::fromUtf8(e.what()));
        }
    });
}

} // namespace vt
