/*
 * Sends one report and returns its result as an outcome.
 */
#include "domain/report/report_repository.h"

#include "core/net/api_exception.h"
#include "data/api/report_api.h"

namespace vt {

ReportRepository::ReportRepository(ReportApi& api)
    : m_api(api)
{
}

QCoro::Task<ReportOutcome> ReportRepository::submit(
    ReportTarget target, QString detail, ReportReason reason)
{
    // A detail of spaces alone goes out empty. hasTarget is not consulted, so a platform report is
    // sent without ids.
    ReportApi::Report body = target.toParams(detail.trimmed(), reportReasonCode(reason));
    try {
        co_await m_api.submit(std::move(body));
    } catch (const ApiException& error) {
        co_return ReportOutcome::fromApiException(error);
    }
    co_return ReportOutcome::accepted();
}

} // namespace vt
