#pragma once

#include "data/model/conversation.h"

namespace vt {

// The group speaking rule, checked before sending is offered and before a resend. The
// group's "nospeak" setting: 0 everyone, 1 owner and managers, 2 the owner only.
[[nodiscard]] bool canSpeak(const Conversation& conversation);

} // namespace vt
