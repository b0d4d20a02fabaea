/*
 * Turns the end of a submission into a value that callers can inspect instead of catching
 * exceptions.
 */
#include "domain/report/report_outcome.h"

#include "core/net/api_exception.h"

namespace vt {

ReportOutcome ReportOutcome::accepted()
{
    // A default outcome already has the kind accepted.
    return {};
}

QString ReportOutcome::keyOfCode(qint64 code)
{
    switch (code) {
    case 4101:
        return QStringLiteral("report.errBadParam");
    case 4102:
        return QStringLiteral("report.errSelf");
    case 4103:
        return QStringLiteral("report.errDuplicate");
    case 4104:
        return QStringLiteral("report.errTooMany");
    case 4105:
        return QStringLiteral("report.errNotMine");
    case 4106:
        return QStringLiteral("report.errGone");
    default:
        return {};
    }
}

ReportOutcome ReportOutcome::fromApiException(const ApiException& error)
{
    ReportOutcome o;
    o.message = error.message();
    if (const auto* refusal = dynamic_cast<const BusinessException*>(&error)) {
        o.kind = Kind::rejected;
        // Code 4103 gives "report.errDuplicate"; 4200 gives an empty key, leaving only the message
        // to show.
        o.key = keyOfCode(refusal->code());
        return o;
    }
    o.kind = Kind::unavailable;
    o.needsRelogin = error.endsSession();
    // Cloned because the outcome outlives the handler that caught the error.
    o.error = error.clone();
    return o;
}

} // namespace vt
