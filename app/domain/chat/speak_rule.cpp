/*
 * Decides from the group flag, the group's setting and the user's role whether speaking is
 * allowed.
 */
#include "domain/chat/speak_rule.h"

#include "core/util/json.h"

namespace vt {

bool canSpeak(const Conversation& conversation)
{
    if (conversation.isGroup() != 1) {
        return true;
    }
    // A missing "nospeak" reads as 0 and allows everyone.
    const QJsonObject setting = json::asMap(conversation.extra().value(u"setting"));
    const qint64 nospeak = json::asInt(setting.value(u"nospeak"), 0);
    const qint64 role = conversation.role(); // 1 owner, 2 manager; 0 unknown counts as allowed
    if (nospeak <= 0) {
        return true;
    }
    if (nospeak == 1) {
        return role < 3;
    }
    if (nospeak == 2) {
        return role == 1;
    }
    // Values above 2 refuse everybody, the owner included.
    return false;
}

} // namespace vt
