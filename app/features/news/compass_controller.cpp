#include "features/news/compass_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/router/router.h"
#include "core/util/spawn.h"
#include "domain/window/desktop_window_service.h"

namespace vt {

CompassController::CompassController(Services services, QObject* parent)
    : QObject(parent)
    , m_s(services)
{
}

void CompassController::openMusic(bool wide)
{
    if (!wide) {
        m_s.router.push(QStringLiteral("/tunora/index"));
        return;
    }
    // The window takes the title the entry shows, in the language of the moment. Plain: the
    // service's own opening (bound to it inside); the window opens whatever becomes of this.
    spawn(&m_s.windows, m_s.windows.openTunora(m_s.i18n.t(QStringLiteral("tunora.title"))),
        QStringLiteral("[窗口]"), QStringLiteral("开音乐窗失败"));
}

void CompassController::openNews(bool wide)
{
    if (!wide) {
        m_s.router.push(QStringLiteral("/news/index"));
        return;
    }
    // Plain: the service's own opening (bound to it inside).
    spawn(&m_s.windows, m_s.windows.openNews(m_s.i18n.t(QStringLiteral("news.title"))),
        QStringLiteral("[窗口]"), QStringLiteral("开资讯窗失败"));
}

} // namespace vt
