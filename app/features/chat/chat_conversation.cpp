/*
 * Watches one conversation's stored record, caches each result, and merges those results with
 * session changes into a single changed signal that tells listeners to read the getters again.
 */
#include "features/chat/chat_conversation.h"

#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/chat/speak_rule.h"

namespace vt {

ChatConversation::ChatConversation(QString conversationId, ConversationRepository& conversations,
    SessionStore& session, QObject* parent)
    : QObject(parent)
    , m_id(std::move(conversationId))
    , m_session(session)
{
    m_watch = conversations.watchOne(m_id, this);
    connect(m_watch.get(), &QueryWatch::resultReady, this, [this] {
        // The cached record and the loaded flag are set before the signal, because listeners read
        // both from their slots.
        m_conversation = m_watch->result();
        m_loaded = true;
        Q_EMIT changed();
    });
    // Started after the connection, so even a result delivered at once reaches the slot.
    m_watch->start();
    connect(&m_session, &SessionStore::stateChanged, this, &ChatConversation::changed);
}

ChatConversation::~ChatConversation() = default;

int ChatConversation::kind() const
{
    return m_conversation ? int(m_conversation->isGroup()) : 0;
}

QString ChatConversation::me() const
{
    return m_session.userId();
}

bool ChatConversation::canSpeakHere() const
{
    return m_conversation && m_session.state().user && canSpeak(*m_conversation);
}

} // namespace vt
