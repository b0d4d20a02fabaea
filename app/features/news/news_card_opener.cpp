#include "features/news/news_card_opener.h"

#include "core/router/route.h"
#include "core/router/router.h"
#include "core/ui/desktop_flags.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "domain/window/desktop_window_service.h"

namespace vt {

NewsCardOpener::NewsCardOpener(
    DesktopFlags& flags, DesktopWindowService& windows, Router& router, QObject* parent)
    : QObject(parent)
    , m_flags(flags)
    , m_windows(windows)
    , m_router(router)
{
}

void NewsCardOpener::open(const NewsCard& card)
{
    if (card.id.isEmpty()) {
        log::line(QStringLiteral("[资讯] 卡片没有文章 id，不打开"));
        return;
    }
    // The desktop frame is mounted only while the main window is wide.
    if (m_flags.features() && m_flags.frameCount() > 0) {
        // Plain: the service's own opening (bound to it inside); it outlives the card.
        spawn(&m_windows, m_windows.openArticle(card.id, card.title, card),
            QStringLiteral("[窗口]"), QStringLiteral("开文章窗失败"));
        return;
    }
    m_router.push(
        buildLocation(QStringLiteral("/news/detail"), { { QStringLiteral("id"), card.id } }),
        QVariant::fromValue(card));
}

} // namespace vt
