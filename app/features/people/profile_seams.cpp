#include "features/people/profile_seams.h"

#include "core/media/media_downloader.h"
#include "core/router/app_router.h"
#include "core/util/spawn.h"
#include "domain/report/report_opener.h"
#include "domain/report/report_target.h"

#include <QPointer>
#include <QQuickItem>

namespace vt {

ProfileSeams::ProfileSeams(ReportOpener& reports, Router& router, QObject* parent)
    : QObject(parent)
    , m_reports(reports)
    , m_router(router)
{
}

void ProfileSeams::openAvatar(const QString& url)
{
    // The address is the server's word for another user: the viewer, and its save, take
    // only a web picture, never a file of this machine.
    if (!MediaDownloader::isWebUrl(url)) {
        return;
    }
    m_router.push(QStringLiteral("/media/image"),
        QVariantMap { { QStringLiteral("images"), QStringList { url } },
            { QStringLiteral("initialIndex"), 0 } });
}

void ProfileSeams::reportUser(QQuickItem* context, const QString& userId, const QString& name)
{
    ReportTarget target = ReportTarget::user(ReportScene::profile, userId, name);
    // The sheet's answer changes nothing on the card.
    spawn(
        [](ProfileSeams*, ReportOpener& reports, QPointer<QQuickItem> over,
            ReportTarget t) -> OwnedTask<> {
            co_await reports.showReportSheet(over.data(), std::move(t));
        }(this, m_reports, context, std::move(target)),
        QStringLiteral("[report]"), QStringLiteral("打开举报失败"));
}

} // namespace vt
