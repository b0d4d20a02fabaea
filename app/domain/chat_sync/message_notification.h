#pragma once

#include "core/platform/message_notification_presenter.h"
#include "data/model/conversation.h"
#include "data/model/message.h"
#include "domain/chat/conversation_rules.h"

#include <QHash>
#include <QString>

#include <optional>

namespace vt {

// A push as the push handler hands it over: every value already in its text form.
using PushData = QHash<QString, QString>;

// The notification of a stored message: none for my own message or a muted conversation,
// or when no title can be found.
[[nodiscard]] std::optional<MessageNotification> messageNotificationOf(
    const std::optional<Conversation>& conversation, const Message& message, const QString& me,
    const ConversationRules::Translate& t);

// The one-line body: the text's preview, or the bracketed label of its type; a group
// message is prefixed with "<sender>: ".
[[nodiscard]] QString notificationBodyOf(
    const Message& message, const ConversationRules::Translate& t);

// The notification of a push ("payload", "contact_id", "title", "content"); a payload that
// is not a JSON object falls back to the push's own fields.
[[nodiscard]] std::optional<MessageNotification> messageNotificationFromPush(
    const PushData& push, const QString& me, const ConversationRules::Translate& t);

} // namespace vt
