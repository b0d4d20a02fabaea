#pragma once

#include "domain/report/report_outcome.h"
#include "domain/report/report_target.h"

#include <QCoroTask>

namespace vt {

class ReportApi;

// Sends reports; one per container. Nothing is retried or stored.
class ReportRepository {
public:
    explicit ReportRepository(ReportApi& api);

    // The detail is trimmed here. REST failures become outcomes; anything else passes on.
    QCoro::Task<ReportOutcome> submit(ReportTarget target, QString detail, ReportReason reason);

private:
    ReportApi& m_api;
};

} // namespace vt
