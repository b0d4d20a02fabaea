#include "features/home/home_routes.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_client.h"
#include "core/router/app_routes.h"
#include "core/router/route_registry.h"
#include "core/router/router.h"
#include "core/ui/desktop_flags.h"
#include "core/util/service_container.h"
#include "data/repo/contact_repository.h"
#include "data/store/session_store.h"
#include "domain/chat_repo/conversation_repository.h"
#include "domain/chat_repo/visible_conversations.h"
#include "domain/group_admin/group_admin_repository.h"
#include "features/home/home_controller.h"
#include "features/home/home_pages.h"
#include "features/home/home_tab_index.h"
#include "features/home/startup_prompts.h"
#include "features/home/user_selection_controller.h"

namespace vt {

namespace {

QUrl page(const char* file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Home/%1.qml").arg(QLatin1String(file)));
}

} // namespace

void registerHomeRoutes(ServiceContainer& container)
{
    ServiceContainer* c = &container;
    const Route::Controller home = [c](const RouteMatch&, Router& router) -> QObject* {
        return new HomeController(c->get<HomeTabIndex>(), c->get<VisibleConversations>(),
            c->get<SessionStore>(), c->get<DesktopFlags>(), c->get<AppI18n>(), router,
            c->get<ConversationRepository>(), c->get<HomePages>(), c->get<StartupPrompts>());
    };
    auto& registry = container.get<RouteRegistry>();
    registry.setPage(QStringLiteral("/"), { page("HomeShell"), home });
    registry.setPage(QStringLiteral("/message/chat"), { page("ChatScreen"), home });
    registry.setPage(QStringLiteral("/index/userSelection"),
        { page("UserSelectionPage"), [c](const RouteMatch& m, Router& router) -> QObject* {
             return new UserSelectionController(c->get<ContactRepository>(),
                 c->get<GroupAdminRepository>(), c->get<ApiClient>(), router,
                 routes::parsePresetIds(m.text(QStringLiteral("contact_id"))));
         } });
    registry.setFrame(page("DesktopPageFrame"), home);
}

} // namespace vt
