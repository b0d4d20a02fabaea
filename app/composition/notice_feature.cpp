#include "composition/composition.h"
#include "composition/features.h"

#include "core/util/service_container.h"
#include "domain/notify/notice_handler.h"

namespace vt {

void registerNoticeFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The one notice handler of the main window.
    app.onStartup(
        StartupHooks::Stage::Running, QStringLiteral("noticeHandler"), [&s]() -> QCoro::Task<> {
            s.get<NoticeHandler>().start();
            co_return;
        });
}

} // namespace vt
