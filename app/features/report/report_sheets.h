#pragma once

#include "core/util/service_container.h"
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
class ReportSheets : public QObject {
    Q_OBJECT
public:
    ReportSheets(
        ReportSubmitter& submitter, Dialogs& dialogs, AppI18n& i18n, QObject* parent = nullptr);
    explicit ReportSheets(ServiceContainer& c);

    // The sheet over the window of `context` (an item of a QML page; without one nothing
    // opens and the answer is false); `titleKey` defaults to "report.title". True only when
    // a report was accepted; cancelled or dismissed gives false.
    virtual QCoro::Task<bool> showReportSheet(
        QQuickItem* context, ReportTarget target, QString titleKey = {});

    // The sheet's QML, for tests that make it without the dialogs.
    static const QUrl& sheetUrl();

private:
    ReportSubmitter& m_submitter;
    Dialogs& m_dialogs;
    AppI18n& m_i18n;
};

} // namespace vt
