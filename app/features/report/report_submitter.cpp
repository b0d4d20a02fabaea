#include "features/report/report_submitter.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_client.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/ui/dialogs.h"
#include "domain/report/report_repository.h"

#include <QPointer>
#include <QQuickItem>

namespace vt {

ReportSubmitter::ReportSubmitter(
    ReportRepository& reports, Dialogs& dialogs, NoticeBus& notices, AppI18n& i18n, ApiClient& api)
    : m_reports(reports)
    , m_dialogs(dialogs)
    , m_notices(notices)
    , m_i18n(i18n)
    , m_api(api)
{
}

QCoro::Task<ReportSubmitResult> ReportSubmitter::submit(
    QQuickItem* context, QString detail, ReportReason reason, ReportTarget target)
{
    const QPointer<QQuickItem> page(context);
    // The engine's client: gone when the engine went while the report travelled (which is
    // what failed it), and this submitter with it.
    const QPointer<ApiClient> api(&m_api);
    const ReportOutcome outcome
        = co_await m_reports.submit(std::move(target), std::move(detail), reason);
    if (!api) {
        co_return ReportSubmitResult::failed;
    }
    switch (outcome.kind) {
    case ReportOutcome::Kind::accepted:
        if (page) {
            QString caption = m_i18n.t(QStringLiteral("report.done"));
            co_await m_dialogs.showSuccessCheck(page.data(), std::move(caption));
        }
        co_return ReportSubmitResult::accepted;
    case ReportOutcome::Kind::rejected:
        m_notices.toast(outcome.key.isEmpty() ? outcome.message : m_i18n.t(outcome.key));
        co_return ReportSubmitResult::rejected;
    case ReportOutcome::Kind::unavailable:
        break;
    }
    if (outcome.needsRelogin) {
        // A reply for a session that is no longer the current one only shows its text.
        if (outcome.error) {
            m_api.notifyError(*outcome.error);
        } else {
            m_notices.requireRelogin(outcome.message);
        }
        co_return ReportSubmitResult::needsRelogin;
    }
    m_notices.toast(outcome.message);
    co_return ReportSubmitResult::failed;
}

} // namespace vt
