/*
 * Connects people pages to the router: whether a page can go back is asked of the router each
 * time, and the router's change signal is passed on so QML asks again.
 */
#include "features/people/people_page_controller.h"

#include "core/router/app_router.h"

namespace vt {

PeoplePageController::PeoplePageController(AppRouter& router, QObject* parent)
    : QObject(parent)
    , m_router(router)
{
    connect(&m_router, &Router::changed, this, &PeoplePageController::canGoBackChanged);
}

bool PeoplePageController::canGoBack() const
{
    return m_router.canPop();
}

void PeoplePageController::goBack()
{
    m_router.pop();
}

void PeoplePageController::pushPage(const char* path, const QString& id)
{
    m_router.push(m_router.locationOf(QString::fromLatin1(path), { { QStringLiteral("id"), id } }));
}

} // namespace vt
