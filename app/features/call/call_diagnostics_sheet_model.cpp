/*
 * Feeds the call diagnostics sheet with display text and turns the same diagnostics into a plain
 * report for the clipboard or a file. Each change of the call's diagnostics or of the language
 * rebuilds one cached view, which the property getters read. Copy and export bypass that view and
 * build their report from the controller's current diagnostics. The coroutine at the end creates
 * the model, hands it to the sheet as a property, waits for the sheet to close, then marks the
 * model closed and deletes it.
 */
#include "features/call/call_diagnostics_sheet_model.h"

#include "core/format/text_dump.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "domain/call/one_to_one_call_controller.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vt {

CallDiagnosticsSheetModel::CallDiagnosticsSheetModel(OneToOneCallController& calls, AppI18n& i18n,
    NoticeBus& notices, MediaSaver& saver, Clock& clock, QString documentsDir, QObject* parent)
    : QObject(parent)
    , m_calls(calls)
    , m_i18n(i18n)
    , m_notices(notices)
    , m_saver(saver)
    , m_clock(clock)
    , m_documentsDir(std::move(documentsDir))
{
    connect(&calls, &OneToOneCallController::diagnosticsChanged, this,
        &CallDiagnosticsSheetModel::refresh);
    // The cached view holds text that is already translated, so a language change has to rebuild
    // it as well.
    connect(&i18n, &AppI18n::changed, this, &CallDiagnosticsSheetModel::refresh);
    // Filled directly instead of through refresh(), since nobody can be connected to changed()
    // during construction.
    m_view = callDiagnosticsView(m_calls.diagnostics(), m_i18n);
}

QString CallDiagnosticsSheetModel::tone() const
{
    switch (m_view.tone) {
    case CallDiagnosticsView::Tone::connected:
        return QStringLiteral("connected");
    case CallDiagnosticsView::Tone::relayed:
        return QStringLiteral("relayed");
    case CallDiagnosticsView::Tone::neutral:
        break;
    }
    return QStringLiteral("neutral");
}

void CallDiagnosticsSheetModel::refresh()
{
    m_view = callDiagnosticsView(m_calls.diagnostics(), m_i18n);
    Q_EMIT changed();
}

void CallDiagnosticsSheetModel::copy()
{
    QGuiApplication::clipboard()->setText(buildCallSummary(m_calls.diagnostics()));
    m_notices.toast(m_i18n.t(QStringLiteral("call.diagCopied")));
}

void CallDiagnosticsSheetModel::exportReport()
{
    // The signal below runs directly connected handlers inside this call, so a handler that asks
    // for another export is turned away here.
    if (m_exporting) {
        return;
    }
    m_exporting = true;
    Q_EMIT exportingChanged();
    const QString report = buildCallSummary(m_calls.diagnostics());
    try {
        const QString path = format::writeTextDump(report, m_clock.nowMs(), m_documentsDir);
        m_lastExport = path;
        if (!m_closed) {
            // The toast's action can run after the sheet and this model are gone, so it captures
            // the saver and the path, not this.
            MediaSaver& saver = m_saver;
            m_notices.toastWithAction(
                m_i18n.t(QStringLiteral("call.diagExported"), { { QStringLiteral("path"), path } }),
                m_i18n.t(QStringLiteral("call.diagOpen")),
                [&saver, path]() { saver.openLocalFile(path); });
        }
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        log::line(QStringLiteral("[通话] 导出诊断失败：") + error);
        m_notices.toast(m_i18n.t(
            QStringLiteral("call.diagExportFailed"), { { QStringLiteral("error"), error } }));
    }
    // Reached after a failed write too, because the handler above swallows the exception;
    // otherwise the flag would block later exports.
    m_exporting = false;
    Q_EMIT exportingChanged();
}

QCoro::Task<> showCallDiagnosticsSheet(
    CallDiagnosticsSheetServices services, QPointer<QQuickItem> context)
{
    // The sheet's model goes with the sheet, not with the page that opened it.
    auto* model = new CallDiagnosticsSheetModel(services.calls, services.i18n, services.notices,
        services.saver, services.clock, QString(), &services.calls);
    // The call controller is the model's parent and may delete it while the sheet is open, so the
    // pointer is checked again after the wait.
    QPointer<CallDiagnosticsSheetModel> sheetModel(model);
    SheetOptions options;
    options.isScrollControlled = true;
    options.topRadius = 12;
    const QVariantMap properties { { QStringLiteral("model"), QVariant::fromValue(model) } };
    const QUrl sheet(QStringLiteral("qrc:/qt/qml/Vantorell/Call/CallDiagnosticsSheet.qml"));
    co_await services.dialogs.showAppSheet(
        context.data(), sheet, properties, QColor(Qt::white), options);
    if (sheetModel) {
        sheetModel->sheetClosed();
        sheetModel->deleteLater();
    }
}

} // namespace vt
