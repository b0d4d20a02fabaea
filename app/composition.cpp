/*
 * Passes the given container on to the home feature's route registration and does nothing else.
 */
#include "composition.h"

#include "features/home/home_routes.h"

namespace vt {

void composeFeatures(ServiceContainer& container)
{
    registerHomeRoutes(container);
}

} // namespace vt
