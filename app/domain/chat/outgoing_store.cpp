/*
 * Hands the outgoing-row updates of MessageDao to the database as work and returns the tasks to
 * await.
 */
#include "domain/chat/outgoing_store.h"

#include "data/db/app_database.h"
#include "data/db/message_dao.h"

namespace vt {

QCoro::Task<std::optional<Message>> OutgoingStore::settle(qint64 localId, Message serverCopy)
{
    return m_db.run([localId, serverCopy = std::move(serverCopy)](SqlConnection& c) {
        // One transaction, so merging and removing a duplicate row take effect together or not at
        // all.
        return c.transaction([&] { return MessageDao::settleOutgoingOn(c, localId, serverCopy); });
    });
}

QCoro::Task<int> OutgoingStore::failInterrupted()
{
    return m_db.run([](SqlConnection& c) { return MessageDao::failInterruptedOn(c); });
}

} // namespace vt
