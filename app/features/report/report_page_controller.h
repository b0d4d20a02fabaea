#pragma once

#include "features/report/report_form_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vt {

class Router;

// The full report page: its form, the bar's back button, and leaving once the form is done.
class ReportPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the report feature")
    Q_PROPERTY(vt::ReportFormController* form READ form CONSTANT)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
public:
    ReportPageController(ReportSubmitter& submitter, AppI18n& i18n, Router& router,
        ReportTarget target, QString titleKey, QObject* parent = nullptr);

    [[nodiscard]] ReportFormController* form() const { return m_form; }
    [[nodiscard]] bool canGoBack() const;
    Q_INVOKABLE void goBack();

Q_SIGNALS:
    void canGoBackChanged();

private:
    Router& m_router;
    ReportFormController* m_form;
};

} // namespace vt
