#include "composition/composition.h"
#include "composition/features.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_client.h"
#include "core/platform/call_active_probe.h"
#include "core/platform/message_notification_presenter.h"
#include "core/platform/permission_gateway.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/ui/desktop_flags.h"
#include "core/util/log.h"
#include "core/util/memory_release.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/chat_repo/visible_conversations.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/mine/app_update_flow.h"
#include "domain/notify/startup_permission_prompt.h"
#include "features/home/home_controller.h"
#include "features/home/home_pages.h"
#include "features/home/home_tab_index.h"
#include "features/home/startup_prompts.h"
#include "features/home/user_selection_controller.h"

namespace vt {

namespace {

// The prompt with the engine's services.
QCoro::Task<> runStartupPermissionPrompt(ServiceContainer& services)
{
    StartupPermissionPrompt prompt(services.get<CredentialStore>(), services.get<CallActiveProbe>(),
        services.get<PermissionGateway>(), services.get<MessageNotificationPresenter>());
    co_await prompt.run();
}

// The home shell's prompts: the silent update check (once per engine) and the push feature's
// permission prompt.
class PushStartupPrompts final : public StartupPrompts {
public:
    explicit PushStartupPrompts(ServiceContainer& services)
        : m_services(services)
    {
    }
    void runUpdateCheck(QPointer<QQuickItem> context) override
    {
        // Started from a frame callback: nothing may escape into the event loop.
        try {
            m_services.get<AppUpdateFlow>().runStartupUpdateCheck(std::move(context));
        } catch (const std::exception& e) {
            log::warn(u"[更新]", u"检查没能开始", QString::fromUtf8(e.what()));
        }
    }
    void runPermissionPrompt() override
    {
        // Plain: the prompt is the engine's services' and runs to its end once asked.
        spawn(this, runStartupPermissionPrompt(m_services), QStringLiteral("[权限]"),
            QStringLiteral("权限提示失败"));
    }

private:
    ServiceContainer& m_services;
};

} // namespace

void registerHomeFeature(Composition& app)
{
    // The home shell, the chat screen and the frame around framed routes share one kind of
    // controller: the tabs, the badge, the add menu and the rail.
    const Composition::ControllerFactory home
        = [](ServiceContainer& s, const QVariantMap&) -> QObject* {
        return new HomeController(s.get<HomeTabIndex>(), s.get<VisibleConversations>(),
            s.get<SessionStore>(), s.get<DesktopFlags>(), s.get<AppI18n>(), s.get<AppRouter>(),
            s.get<ConversationRepository>(), s.get<HomePages>(), s.get<StartupPrompts>(),
            s.get<MemoryRelease>());
    };
    app.services().override<StartupPrompts>(std::make_unique<PushStartupPrompts>(app.services()));
    app.page(QStringLiteral("/"), Composition::qml("Home", "HomeShell"), home);
    app.page(QStringLiteral("/message/chat"), Composition::qml("Home", "ChatScreen"), home);
    app.page(QStringLiteral("/index/userSelection"), Composition::qml("Home", "UserSelectionPage"),
        [](ServiceContainer& s, const QVariantMap& args) -> QObject* {
            return new UserSelectionController(s.get<ContactRepository>(),
                s.get<GroupAdminRepository>(), s.get<ApiClient>(), s.get<AppRouter>(),
                args.value(QStringLiteral("preselected")).toStringList());
        });
    app.frame(Composition::qml("Home", "DesktopPageFrame"), home);
}

} // namespace vt
