#include "core/platform/call_active_probe.h"
