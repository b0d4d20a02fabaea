/*
 * Puts a report form on a routed page and pops the route when the form finishes. The form is a
 * child object and is destroyed with the page.
 */
#include "features/report/report_page_controller.h"

#include "core/router/router.h"

namespace vt {

ReportPageController::ReportPageController(ReportSubmitter& submitter, AppI18n& i18n,
    Router& router, ReportTarget target, QString titleKey, QObject* parent)
    : QObject(parent)
    , m_router(router)
    , m_form(
          new ReportFormController(submitter, i18n, std::move(target), std::move(titleKey), this))
{
    // canGoBack is read from the router, so its changes are passed on as possible changes here.
    connect(&m_router, &Router::changed, this, &ReportPageController::canGoBackChanged);
    // Accepted or signed out: the page leaves either way.
    connect(m_form, &ReportFormController::finished, this, [this] { m_router.pop(); });
}

bool ReportPageController::canGoBack() const
{
    return m_router.canPop();
}

void ReportPageController::goBack()
{
    m_router.pop();
}

} // namespace vt
