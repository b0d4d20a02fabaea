#include "core/platform/permission_gateway.h"
