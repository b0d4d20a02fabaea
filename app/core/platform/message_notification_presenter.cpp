/*
 * Formats a notification's three fields in one pass, so a "%1" inside a title stays literal.
 */
#include "core/platform/message_notification_presenter.h"

namespace vt {

QString MessageNotification::toString() const
{
    return QStringLiteral("MessageNotification(%1, %2, %3)").arg(conversationId, title, body);
}

} // namespace vt
