#pragma once

#include "core/util/owned_task.h"
#include "domain/report/report_target.h"
#include "features/report/report_reason_model.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class ReportSubmitter;

// One report form (the page or the sheet): what is reported, the chosen reason, the detail
// and the submission. Ends with finished(true) after an accepted report, finished(false)
// when the session ended; a refused or failed report leaves the form filled in.
class ReportFormController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the report feature")
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(bool hasTarget READ hasTarget CONSTANT)
    // "Reported: name" (the group form for group targets).
    Q_PROPERTY(QString targetLine READ targetLine NOTIFY textsChanged)
    Q_PROPERTY(QString preview READ preview CONSTANT)
    Q_PROPERTY(vt::ReportReasonModel* reasons READ reasons CONSTANT)
    // The chosen row, -1 before the first tap.
    Q_PROPERTY(int chosen READ chosen NOTIFY chosenChanged)
    Q_PROPERTY(QString detail READ detail WRITE setDetail NOTIFY detailChanged)
    Q_PROPERTY(int detailLimit READ detailLimit CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
public:
    static constexpr int kDetailLimit = 500;

    ReportFormController(ReportSubmitter& submitter, AppI18n& i18n, ReportTarget target,
        QString titleKey, QObject* parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] bool hasTarget() const { return m_target.hasTarget(); }
    [[nodiscard]] QString targetLine() const;
    [[nodiscard]] QString preview() const { return m_target.preview; }
    [[nodiscard]] ReportReasonModel* reasons() const { return m_reasons; }
    [[nodiscard]] int chosen() const { return m_chosen; }
    [[nodiscard]] QString detail() const { return m_detail; }
    void setDetail(const QString& detail);
    [[nodiscard]] int detailLimit() const { return kDetailLimit; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool canSubmit() const { return m_chosen >= 0 && !m_busy; }
    [[nodiscard]] const ReportTarget& target() const { return m_target; }

    Q_INVOKABLE void choose(int row);
    // Does nothing without a reason or while a submission runs.
    Q_INVOKABLE void submit(QQuickItem* context);
    OwnedTask<> submitNow(QQuickItem* context);

Q_SIGNALS:
    void textsChanged();
    void chosenChanged();
    void detailChanged();
    void busyChanged();
    void canSubmitChanged();
    // The form is done: true after an accepted report.
    void finished(bool sent);

private:
    void setBusy(bool busy);

    ReportSubmitter& m_submitter;
    AppI18n& m_i18n;
    const ReportTarget m_target;
    const QString m_titleKey;
    ReportReasonModel* m_reasons;
    int m_chosen = -1;
    QString m_detail;
    bool m_busy = false;
};

} // namespace vt
