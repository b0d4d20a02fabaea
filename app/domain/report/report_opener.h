#pragma once

#include "domain/report/report_target.h"

#include <QString>

#include <QCoroTask>

class QQuickItem;

namespace vt {

// Opens the report sheet for other features (a message, a chat partner, a group, a profile);
// the composition gives the report feature's sheets.
class ReportOpener {
public:
    virtual ~ReportOpener() = default;

    // The sheet over the window of `context` (an item of a QML page; without one nothing
    // opens and the answer is false); `titleKey` defaults to "report.title". True only when
    // a report was accepted; cancelled or dismissed gives false.
    virtual QCoro::Task<bool> showReportSheet(
        QQuickItem* context, ReportTarget target, QString titleKey = {})
        = 0;
};

} // namespace vt
