#include "composition/services/services.h"

#include "core/util/service_container.h"

namespace vt {

void registerCoreServices(ServiceContainer& services)
{
    (void)services;
}

} // namespace vt
