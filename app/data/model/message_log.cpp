/*
 * Builds a one-line label for a message in which its content appears only as a length in UTF-16
 * units, never as text.
 */
#include "data/model/message_log.h"

namespace vt {

QString messageLogLabel(const Message& m)
{
    return QStringLiteral("Message(#")
        + (m.serverId() ? QString::number(*m.serverId()) : QStringLiteral("null")) + u' ' + m.type()
        + QStringLiteral(", %1 字符, in ").arg(m.content().size()) + m.conversationId()
        + QStringLiteral(" @") + QString::number(m.sendTime()) + u')';
}

} // namespace vt
