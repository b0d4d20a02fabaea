#include "composition/composition.h"
#include "composition/features.h"

#include "core/util/service_container.h"
#include "domain/notify/notice_handler.h"
#include "domain/session/session_service.h"

namespace vt {

void registerNoticeFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The one notice handler of the main window.
    app.onStartup(
        StartupHooks::Stage::Running, QStringLiteral("noticeHandler"), [&s]() -> QCoro::Task<> {
            NoticeHandler& handler = s.get<NoticeHandler>();
            // A re-login notice signs out as the user would: token, marks and traces go too.
            handler.setSignOut([&s] { return s.get<SessionService>().logout(); });
            handler.start();
            co_return;
        });
}

} // namespace vt
