/*
 * Holds the actions object behind the re-edit links and relays its key changes to the rows.
 */
#include "features/chat/message_row_hub.h"

#include "features/chat/chat_message_actions.h"

namespace vt {

void MessageRowHub::setActions(ChatMessageActions* actions)
{
    if (m_actions == actions) {
        return;
    }
    // Otherwise the former object would keep firing reeditChanged.
    disconnect(m_reeditConnection);
    m_actions = actions;
    if (actions != nullptr) {
        m_reeditConnection = connect(
            actions, &ChatMessageActions::reeditKeysChanged, this, &MessageRowHub::reeditChanged);
    }
    Q_EMIT reeditChanged();
}

bool MessageRowHub::reeditable(qint64 key) const
{
    // A destroyed actions object reads as null here, giving false.
    return m_actions && m_actions->reeditRevision() > 0 && m_actions->reeditable(key);
}

} // namespace vt
