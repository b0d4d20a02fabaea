/*
 * Builds a one-line text form of a send outcome, identifying the message by the first usable id it
 * carries.
 */
#include "domain/chat/send_result.h"

namespace vt {

QString SendResult::toString() const
{
    QString id;
    if (const auto& msgId = message.msgId(); msgId && !msgId->isEmpty()) {
        // An id that is present but empty counts as missing, so the next kind is tried.
        id = *msgId;
    } else if (const auto& clientId = message.clientId(); clientId && !clientId->isEmpty()) {
        id = *clientId;
    } else if (const auto localId = message.localId()) {
        id = QString::number(*localId);
    } else {
        id = QStringLiteral("null");
    }
    return QStringLiteral("SendResult(ok=")
        + (ok ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", ") + id
        + u')';
}

} // namespace vt
