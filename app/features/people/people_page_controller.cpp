#include "features/people/people_page_controller.h"

#include "core/router/app_router.h"

namespace vt {

PeoplePageController::PeoplePageController(PeopleServices services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
    connect(&m_services.router, &Router::changed, this, &PeoplePageController::canGoBackChanged);
}

bool PeoplePageController::canGoBack() const
{
    return m_services.router.canPop();
}

void PeoplePageController::goBack()
{
    m_services.router.pop();
}

} // namespace vt
