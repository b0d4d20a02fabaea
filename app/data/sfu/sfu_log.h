#pragma once

#include "core/util/log.h"

namespace vt {

// One line of the group calls' log.
inline void sfuLog(const QString& text)
{
    log::line(QStringLiteral("[群通话] ") + text);
}

} // namespace vt
