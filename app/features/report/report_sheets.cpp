/*
 * Runs one report from opening the sheet to its answer: showReportSheet builds a form controller
 * and a QML component, hands both to the dialogs and waits until the sheet closes. The coroutine
 * owns both across that wait, since the dialogs get only raw pointers.
 */
#include "features/report/report_sheets.h"

#include "core/i18n/app_i18n.h"
#include "core/ui/dialogs.h"
#include "features/report/report_form_controller.h"
#include "features/report/report_submitter.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

namespace vt {

ReportSheets::ReportSheets(
    ReportSubmitter& submitter, Dialogs& dialogs, AppI18n& i18n, QObject* parent)
    : QObject(parent)
    , m_submitter(submitter)
    , m_dialogs(dialogs)
    , m_i18n(i18n)
{
}

const QUrl& ReportSheets::sheetUrl()
{
    static const QUrl url(QStringLiteral("qrc:/qt/qml/Vantorell/Report/ReportSheet.qml"));
    return url;
}

QCoro::Task<bool> ReportSheets::showReportSheet(
    QQuickItem* context, ReportTarget target, QString titleKey)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        co_return false;
    }
    // The form lives until the sheet has closed; a submission still running then stops at
    // its next step.
    auto form = std::make_unique<ReportFormController>(
        m_submitter, m_i18n, std::move(target), std::move(titleKey));
    // The form has no parent, so without this the QML engine could collect it while the unique_ptr
    // still owns it.
    QQmlEngine::setObjectOwnership(form.get(), QQmlEngine::CppOwnership);
    auto sheet = std::make_unique<QQmlComponent>(engine, sheetUrl());
    QVariantMap properties;
    properties.insert(QStringLiteral("controller"), QVariant::fromValue(form.get()));
    SheetOptions look;
    look.topRadius = 12;
    look.isScrollControlled = true;
    const QVariant result = co_await m_dialogs.showAppSheet(
        context, sheet.get(), properties, QColor(Qt::white), look);
    form.release()->deleteLater();
    // Only a real bool true counts; an empty result or a number such as 1 gives false.
    co_return result.metaType() == QMetaType::fromType<bool>() && result.toBool();
}

} // namespace vt
