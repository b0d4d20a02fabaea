#include "composition/services/services.h"

#include "core/util/service_container.h"

namespace vt {

void registerDomainServices(ServiceContainer& services)
{
    (void)services;
}

} // namespace vt
