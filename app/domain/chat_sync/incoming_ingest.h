#pragma once

#include "data/db/message_dao.h"
#include "data/model/conversation.h"
#include "data/model/message.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vt {

class SqlConnection;

// One incoming message on its way into the store.
struct IncomingItem {
    Message message;
    QByteArray extraJson; // message.extraJson() written ahead (off the worker); empty: not yet
    QJsonObject contactInfo; // the push's "contactInfo" (empty when absent)
    QString me;
    bool cleared = false; // inside the cleared range of its conversation
    bool dropped = false; // no data or no conversation: nothing to store (answered skipped)
    quint64 connection = 0; // the connection it came on (numbered by the pipeline, from 1)
};

// The conversations whose first message on a connection has been stored, each with that
// connection's number. The server pushes every message of a conversation that is sent while
// a connection is up, so pushes after the first one on a connection follow it without a hole;
// what was sent while the client was away (or dead) lies below that first one. So the first
// stored push of a conversation on each connection carries a gap below it, written in its own
// transaction. Used on the database worker only; `pending` holds what an uncommitted batch
// has marked.
struct FirstPushMarks {
    QHash<QString, quint64> marked;
    QHash<QString, quint64> pending;

    [[nodiscard]] bool isMarked(const QString& conversationId, quint64 connection) const
    {
        return pending.value(conversationId, marked.value(conversationId)) == connection;
    }
    void commit()
    {
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            marked.insert(it.key(), it.value());
        }
        pending.clear();
    }
};

struct IncomingOutcome {
    enum class Kind {
        inserted, // a new row; the conversation (none for "system") was counted
        duplicate, // a row with its server id (else msg_id) was already stored
        cleared, // dropped by the cleared-chat filter
        deferred, // the store would merge it into a row of its own: left to the full upsert
        skipped, // its msg_id belongs to another conversation
    };
    Kind kind = Kind::skipped;
    std::optional<Conversation> conversation; // after the message, for an inserted one
};

// What consecutive batches learn of the store (the server ids and pending senders of each
// conversation they touched, and those conversations' rows). Used on the database worker
// only; dropped as soon as anything else has written in between.
struct IncomingIngestCache {
    using MessageIndex = MessageDao::ConversationKeys;
    struct ConversationState {
        bool stored = false;
        bool dirty = false;
        std::optional<Conversation> current;
    };
    qint64 stamp = -1; // the connection's change count when the last batch ended
    QHash<QString, MessageIndex> indexes;
    QHash<QString, ConversationState> conversations;
};

// Stores a batch of incoming messages in one step of the database worker (the caller opens
// the transaction): for each message in order, the duplicate test, the insert and the count
// of its conversation. A conversation's unread and mention totals grow only for a row that
// was really inserted, so the same push twice counts once. Messages that the full upsert
// would merge with a stored row (my own messages, rows matched by client id or msg_id,
// pending rows of the same sender) are not written here but answered as deferred. With
// `marks`, the first message of a conversation on a connection that is not stored yet gets a
// gap below it (FirstPushMarks; for a deferred one, before its row); the caller commits the
// marks once the transaction has.
[[nodiscard]] QList<IncomingOutcome> ingestIncomingOn(SqlConnection& c,
    const QList<IncomingItem>& items, qint64 nowMs, IncomingIngestCache* cache = nullptr,
    FirstPushMarks* marks = nullptr);

} // namespace vt
