#pragma once

#include "domain/report/report_target.h"

#include <QCoroTask>

class QQuickItem;

namespace vt {

class ApiClient;
class AppI18n;
class Dialogs;
class NoticeBus;
class ReportRepository;

enum class ReportSubmitResult { accepted, rejected, failed, needsRelogin };

// Sends a report and shows what became of it: the success check, a toast, or the request
// for a new sign-in. Shared by the report page and the report sheet.
class ReportSubmitter {
public:
    ReportSubmitter(ReportRepository& reports, Dialogs& dialogs, NoticeBus& notices, AppI18n& i18n,
        ApiClient& api);

    // The caller has chosen a reason. The success check shows only while `context` exists.
    QCoro::Task<ReportSubmitResult> submit(
        QQuickItem* context, QString detail, ReportReason reason, ReportTarget target);

private:
    ReportRepository& m_reports;
    Dialogs& m_dialogs;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    ApiClient& m_api;
};

} // namespace vt
