#pragma once

#include "data/model/contact.h"
#include "data/model/conversation.h"
#include "data/model/message.h"

#include <QString>

#include <optional>

namespace vt {

struct ConversationApplyResult {
    Conversation conversation;
};

// The conversation after an incoming message. A message older than the conversation's last
// one still counts as unread but leaves the preview, time and type alone. A group
// conversation made here takes its name and avatar from `group` (the contact row) when
// known, never from the sender. Pure: the repositories store what it answers.
[[nodiscard]] ConversationApplyResult applyIncomingToConversation(
    const std::optional<Conversation>& conversation, const Message& message, const QString& me,
    const std::optional<Contact>& group = std::nullopt);

} // namespace vt
