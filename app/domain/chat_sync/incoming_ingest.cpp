#include "domain/chat_sync/incoming_ingest.h"

#include "core/util/log.h"
#include "data/db/contact_dao.h"
#include "data/db/conversation_dao.h"
#include "data/db/history_gap_dao.h"
#include "data/db/message_dao.h"
#include "data/db/sql_connection.h"
#include "data/model/contact.h"
#include "data/model/message_log.h"
#include "domain/chat/conversation_rules.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

namespace vt {

namespace {

using MessageIndex = IncomingIngestCache::MessageIndex;
using ConversationState = IncomingIngestCache::ConversationState;

bool isClaimable(const Message& m)
{
    return m.status() == u"going" || (!m.serverId() && (!m.msgId() || m.msgId()->isEmpty()));
}

} // namespace

QList<IncomingOutcome> ingestIncomingOn(SqlConnection& c, const QList<IncomingItem>& items,
    qint64 nowMs, IncomingIngestCache* cache, FirstPushMarks* marks)
{
    IncomingIngestCache local;
    if (!cache) {
        cache = &local;
    }
    if (cache->stamp != sqlite3_total_changes64(c.handle())) {
        // Something else wrote since the last batch: read everything afresh.
        cache->indexes.clear();
        cache->conversations.clear();
    }
    QHash<QString, MessageIndex>& indexes = cache->indexes;
    QHash<QString, ConversationState>& conversations = cache->conversations;
    QStringList order; // conversations in the order they were first written
    QList<IncomingOutcome> out;
    out.reserve(items.size());

    for (const IncomingItem& item : items) {
        const Message& m = item.message;
        const QString& id = m.conversationId();
        IncomingOutcome outcome;
        if (item.dropped) {
            out << outcome;
            continue;
        }

        auto found = indexes.find(id);
        if (found == indexes.end()) {
            found = indexes.insert(id, MessageDao::keysOn(c, id));
        }
        MessageIndex& index = *found;
        const QString msgId = m.msgId().value_or(QString());

        // The duplicate test: by server id when given, else by msg_id.
        const bool duplicate = m.serverId()
            ? index.serverIds.contains(*m.serverId())
            : (!msgId.isEmpty() && MessageDao::hasMsgIdOn(c, id, msgId));
        // The first message of this conversation on its connection: unless it is stored
        // already (a page brought it, with what lies below), what was sent while the client
        // was away lies below it.
        // With no row at all, what lies below it is older history, which paging past the
        // oldest message asks for anyway.
        const bool first = marks && !marks->isMarked(id, item.connection);
        if (first && (duplicate || (!item.cleared && !msgId.isEmpty()))) {
            marks->pending.insert(id, item.connection);
            if (!duplicate && MessageDao::hasRowsOn(c, id)) {
                HistoryGapDao::openOn(c, HistoryGap { id, msgId, m.sendTime() });
            }
        }
        if (duplicate) {
            outcome.kind = IncomingOutcome::Kind::duplicate;
            out << outcome;
            continue;
        }
        if (item.cleared) {
            outcome.kind = IncomingOutcome::Kind::cleared;
            out << outcome;
            continue;
        }
        const QString clientId = m.clientId().value_or(QString());
        if (m.isMine(item.me) || index.claimSenders.contains(m.fromUserId())
            || (!clientId.isEmpty() && MessageDao::hasClientIdOn(c, id, clientId))) {
            outcome.kind = IncomingOutcome::Kind::deferred;
            out << outcome;
            continue;
        }

        try {
            if (item.extraJson.isEmpty()) {
                MessageDao::insertOn(c, m);
            } else {
                MessageDao::insertOn(c, m, item.extraJson);
            }
        } catch (const DbException& e) {
            if (!e.isUniqueViolation() || e.code() == 0) {
                throw;
            }
            // SQLite undid only this statement. A row of this conversation with the same
            // msg_id is the full upsert's to merge; one of another conversation is skipped.
            if (MessageDao::hasMsgIdOn(c, id, msgId)) {
                outcome.kind = IncomingOutcome::Kind::deferred;
            } else {
                log::warn(u"[消息]", u"msg_id 已属于其他消息，跳过：", messageLogLabel(m));
                outcome.kind = IncomingOutcome::Kind::skipped;
            }
            out << outcome;
            continue;
        }
        if (m.serverId()) {
            index.serverIds.insert(*m.serverId());
        }
        if (isClaimable(m)) {
            index.claimSenders.insert(m.fromUserId());
        }
        outcome.kind = IncomingOutcome::Kind::inserted;
        if (id == u"system") {
            out << outcome;
            continue;
        }

        auto state = conversations.find(id);
        if (state == conversations.end()) {
            ConversationState s;
            s.current = ConversationDao::conversationOn(c, id);
            s.stored = s.current.has_value();
            state = conversations.insert(id, s);
        }
        if (!state->current && !item.contactInfo.isEmpty()
            && !item.contactInfo.value(u"id").isUndefined()) {
            // A new conversation takes its name and avatar from the contact info.
            const Conversation made = Conversation::fromServerJson(item.contactInfo);
            if (made.id() == id) {
                state->current = made;
            }
        }
        std::optional<Contact> group;
        if (!state->current && m.isGroup() == 1) {
            group = ContactDao::contactOn(c, id);
        }
        state->current
            = ConversationRules::applyIncoming(state->current, m, item.me, group).conversation;
        if (!state->dirty) {
            state->dirty = true;
            order << id;
        }
        outcome.conversation = state->current;
        // Moved: a copy takes a reference on each of its texts, which the thread answering the
        // batch then gives back.
        out << std::move(outcome);
    }

    for (const QString& id : order) {
        ConversationState& s = conversations[id];
        s.dirty = false;
        if (!s.stored) {
            ConversationDao::insertOn(c, *s.current, nowMs);
            s.stored = true;
            continue;
        }
        // Only what messages change: a name or flag written meanwhile stays.
        ConversationDao::writeMessageColumnsOn(c, *s.current, nowMs);
    }
    cache->stamp = sqlite3_total_changes64(c.handle());
    return out;
}

} // namespace vt
