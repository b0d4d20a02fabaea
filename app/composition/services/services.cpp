/*
 * Runs the four layer registrations in turn, from core up to the features.
 */
#include "composition/services/services.h"

namespace vt {

void registerServices(ServiceContainer& services)
{
    registerCoreServices(services);
    registerDataServices(services);
    registerDomainServices(services);
    registerFeatureServices(services);
}

} // namespace vt
