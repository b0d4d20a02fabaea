/*
 * Derives the visible list and its totals from a repository watch and the set of hidden ids. A new
 * result or a change of that set leads to rebuild(), which filters the whole result again and then
 * signals; a failed read only records its error.
 */
#include "domain/chat_repo/visible_conversations.h"

#include "data/repo/conversation_repository.h"
#include "data/store/hidden_conversations_notifier.h"

#include <algorithm>

namespace vt {

VisibleConversations::VisibleConversations(
    ConversationRepository& repository, HiddenConversationsNotifier& hidden, QObject* parent)
    : QObject(parent)
    , m_hidden(hidden)
    , m_watch(repository.watch())
{
    connect(m_watch.get(), &QueryWatch::resultReady, this, [this] {
        m_loading = false;
        m_error.clear();
        rebuild();
    });
    connect(m_watch.get(), &QueryWatch::failed, this, [this](const QString& error) {
        m_loading = false;
        // The last good list and totals stay in place beside the error.
        m_error = error;
        Q_EMIT changed();
    });
    connect(&m_hidden, &ConversationIdSet::changed, this, [this] {
        // Before the first result there is nothing to filter, and rebuild() reads the current
        // hidden set when it arrives.
        if (m_watch->hasResult()) {
            rebuild();
        }
    });
    m_watch->start();
}

VisibleConversations::~VisibleConversations() = default;

void VisibleConversations::rebuild()
{
    const QList<Conversation>& all = m_watch->result();
    const auto hidden = std::find_if(all.cbegin(), all.cend(),
        [this](const Conversation& c) { return m_hidden.contains(c.id()); });
    if (hidden == all.cend()) {
        m_list = all; // shared with the watch: a long list is not held twice
    } else {
        QList<Conversation> visible;
        visible.reserve(all.size());
        for (const Conversation& c : all) {
            if (!m_hidden.contains(c.id())) {
                visible << c;
            }
        }
        m_list = std::move(visible);
    }
    // Counted after filtering, so hidden conversations add nothing to the badge.
    m_totals = ConversationRules::totals(m_list);
    Q_EMIT changed();
}

} // namespace vt
