#pragma once

#include "data/model/message.h"

namespace vt {

// A message for a log line: ids, type, size and time, never the text (it is private).
[[nodiscard]] QString messageLogLabel(const Message& message);

} // namespace vt
