#include "composition/app_routes.h"
#include "composition/composition.h"
#include "composition/features.h"
#include "composition/services/services.h"

#include "core/router/route_table.h"
#include "core/ui/desktop_flags.h"
#include "core/util/service_container.h"

#include <QPointer>

namespace vt {

void composeMainWindow(ServiceContainer& services)
{
    registerServices(services);
    RouteTable& table = services.get<RouteTable>();
    if (!table.routes().isEmpty()) {
        return; // composed already
    }
    // Every route of the main window, as placeholders; the features give them their pages.
    QPointer<DesktopFlags> flags(&services.get<DesktopFlags>());
    for (Route& route : routes::appRoutes([flags] { return flags && flags->features(); })) {
        table.add(std::move(route));
    }

    // Within a stage, steps and hooks run in the order their features register here. The
    // start-up order to keep: music store (Preferences), music media session (Stores, best
    // effort), chat sync (Session), then call and group-call sync before the notice handler
    // and the media-notification taps (Running).
    Composition app(services);
    registerSplashFeature(app);
    registerLoginFeature(app);
    registerSessionFeature(app);
    registerChatFeature(app);
    registerCallFeature(app);
    registerCallWindowFeature(app);
    registerGroupCallFeature(app);
    registerGroupCallOverlayFeature(app);
    registerGroupCallPageFeature(app);
    registerMediaViewerFeature(app);
    registerChatPanelsFeature(app);
    registerConversationsFeature(app);
    registerNoticeFeature(app);
    registerTunoraFeature(app);
    registerNewsFeature(app);
    registerHomeFeature(app);
    registerContactsFeature(app);
    registerLinkPages(app);
    registerPlannedPages(app);
    registerPeopleFeature(app);
    registerChatInfoFeature(app);
    registerReportFeature(app);
    registerGroupCardFeature(app);
    registerGroupMembersFeature(app);
    registerMineFeature(app);
}

} // namespace vt
