/*
 * Works out the conversation row that follows from one incoming message. It starts from the stored
 * conversation or builds a blank one, raises the counters, then decides whether the message also
 * becomes the preview.
 */
#include "data/repo/incoming_conversation.h"

namespace vt {

ConversationApplyResult applyIncomingToConversation(const std::optional<Conversation>& conversation,
    const Message& message, const QString& me, const std::optional<Contact>& group)
{
    Conversation base;
    if (conversation) {
        base = *conversation;
    } else if (message.isGroup() == 1) {
        // The sender's name is not the group's name.
        base = Conversation(message.conversationId(), group ? group->title() : QString(),
            group ? group->avatar() : QString(), {}, 0, QStringLiteral("text"), message.isGroup(),
            0, 0, 0, 1, 0, 0, 0, {}, {});
    } else {
        base = Conversation(message.conversationId(), message.fromUserName(),
            message.fromUserAvatar(), {}, 0, QStringLiteral("text"), message.isGroup(), 0, 0, 0, 1,
            0, 0, 0, {}, {});
    }
    // My own messages, such as those sent from another device, add no unread: with 3 unread, mine
    // leaves 3 and another's gives 4.
    const qint64 unread = base.unread() + (message.isMine(me) ? 0 : 1);
    const qint64 isAt = base.isAt() + (message.at().contains(me) ? 1 : 0);
    // An older message (a late push or history) does not rewind the preview.
    if (conversation && message.sendTime() < base.lastSendTime()) {
        return { base.copyWith(base.lastContent(), isAt, std::nullopt, std::nullopt, unread) };
    }
    // A send time equal to the last one lands here too, so the later arrival wins the preview.
    return { base.copyWith(message.content(), isAt, message.sendTime(), message.type(), unread) };
}

} // namespace vt
