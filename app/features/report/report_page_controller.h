#pragma once

#include "features/report/report_form_controller.h"

namespace vt {

class Router;

// The full report page: the form, the bar's back button, and leaving once the form is done.
class ReportPageController : public ReportFormController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the report feature")
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
public:
    ReportPageController(ReportSubmitter& submitter, AppI18n& i18n, Router& router,
        ReportTarget target, QString titleKey, QObject* parent = nullptr);

    [[nodiscard]] bool canGoBack() const;
    Q_INVOKABLE void goBack();

Q_SIGNALS:
    void canGoBackChanged();

private:
    Router& m_router;
};

} // namespace vt
