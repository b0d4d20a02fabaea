#pragma once

#include "domain/report/report_opener.h"
#include "domain/report/report_target.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

class QQuickItem;

namespace vt {

class AppI18n;
class Dialogs;
class ReportSubmitter;

// Opens the report sheet for other features (a message, a chat partner, a group, a profile).
class ReportSheets : public QObject, public ReportOpener {
    Q_OBJECT
public:
    ReportSheets(
        ReportSubmitter& submitter, Dialogs& dialogs, AppI18n& i18n, QObject* parent = nullptr);

    QCoro::Task<bool> showReportSheet(
        QQuickItem* context, ReportTarget target, QString titleKey = {}) override;

    // The sheet's QML, for tests that make it without the dialogs.
    static const QUrl& sheetUrl();

private:
    ReportSubmitter& m_submitter;
    Dialogs& m_dialogs;
    AppI18n& m_i18n;
};

} // namespace vt
