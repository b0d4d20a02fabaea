/*
 * Holds the state of one report form and carries it through submission. The choice lives both in
 * the reason model, which supplies the reason to send, and in m_chosen, which decides canSubmit.
 * The busy flag blocks a second submission, and finished() tells the owner that the form can
 * close.
 */
#include "features/report/report_form_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "features/report/report_reason_model.h"
#include "features/report/report_submitter.h"

#include <QQuickItem>

namespace vt {

namespace {
const QString kTag = QStringLiteral("[report]");
} // namespace

ReportFormController::ReportFormController(ReportSubmitter& submitter, AppI18n& i18n,
    ReportTarget target, QString titleKey, QObject* parent)
    : QObject(parent)
    , m_submitter(submitter)
    , m_i18n(i18n)
    , m_target(std::move(target))
    , m_titleKey(titleKey.isEmpty() ? QStringLiteral("report.title") : std::move(titleKey))
    , m_reasons(new ReportReasonModel(i18n, this))
{
    // The title and the target line are translated on each read, so a language change only has to
    // announce them.
    connect(&m_i18n, &AppI18n::changed, this, &ReportFormController::textsChanged);
}

QString ReportFormController::title() const
{
    return m_i18n.t(m_titleKey);
}

QString ReportFormController::targetLine() const
{
    const QString lead
        = m_i18n.t(m_target.scene == ReportScene::group ? QStringLiteral("report.targetGroup")
                                                        : QStringLiteral("report.target"));
    // Falls back from the name to the group id and then to a translated "unknown" text, so the
    // line has a value even for a nameless target.
    QString label = outside::shownName(m_target.name);
    if (label.isEmpty()) {
        label = outside::shownName(m_target.groupId);
    }
    if (label.isEmpty()) {
        label = m_i18n.t(QStringLiteral("report.targetUnknown"));
    }
    return m_i18n.t(QStringLiteral("common.labelValue"),
        { { QStringLiteral("label"), lead }, { QStringLiteral("value"), label } });
}

void ReportFormController::setDetail(const QString& detail)
{
    // Cut before comparing: with 500 characters held, adding one at the end gives the same kept
    // text and no signal.
    const QString kept = detail.left(kDetailLimit);
    if (kept == m_detail) {
        return;
    }
    m_detail = kept;
    Q_EMIT detailChanged();
}

void ReportFormController::choose(int row)
{
    // The model checks the row, so a row out of range leaves m_chosen and the signals untouched.
    if (row == m_chosen || !m_reasons->choose(row)) {
        return;
    }
    m_chosen = row;
    Q_EMIT chosenChanged();
    Q_EMIT canSubmitChanged();
}

void ReportFormController::submit(QQuickItem* context)
{
    spawn(submitNow(context), kTag, QStringLiteral("提交举报失败"));
}

OwnedTask<> ReportFormController::submitNow(QQuickItem* context)
{
    const std::optional<ReportReason> reason = m_reasons->chosen();
    if (!reason || m_busy) {
        co_return;
    }
    setBusy(true);
    // Copies are handed over, so the form keeps its text and target for another try after a
    // failure.
    QString detail = m_detail;
    ReportTarget target = m_target;
    ReportSubmitResult result = ReportSubmitResult::failed;
    try {
        result
            = co_await m_submitter.submit(context, std::move(detail), *reason, std::move(target));
    } catch (...) {
        // Not a REST failure: the form stays usable and the error goes on to the log.
        setBusy(false);
        throw;
    }
    // Only a refused or failed report clears busy. After finished() it stays set, so canSubmit
    // remains false while the owner closes the form.
    switch (result) {
    case ReportSubmitResult::accepted:
        Q_EMIT finished(true);
        break;
    case ReportSubmitResult::needsRelogin:
        Q_EMIT finished(false);
        break;
    case ReportSubmitResult::rejected:
    case ReportSubmitResult::failed:
        setBusy(false);
        break;
    }
}

void ReportFormController::setBusy(bool busy)
{
    // canSubmit depends on busy, so a real change announces both.
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    Q_EMIT busyChanged();
    Q_EMIT canSubmitChanged();
}

} // namespace vt
