/*
 * Builds a page's location through the router, passing the id as a query parameter.
 */
#include "features/people/people_services.h"

#include "core/router/app_router.h"

namespace vt {

QString PeopleServices::location(const char* path, const QString& id) const
{
    return router.locationOf(QString::fromLatin1(path), { { QStringLiteral("id"), id } });
}

} // namespace vt
