#include "domain/chat/outgoing_store.h"

#include "core/util/log.h"
#include "data/db/app_database.h"
#include "data/db/db_tables.h"
#include "data/model/message_log.h"

namespace vt {

namespace {

QByteArray selectMessages(const char* where)
{
    return "SELECT " + tables::kMessageColumns + " FROM db_messages WHERE " + where;
}

std::optional<Message> settleOn(SqlConnection& c, qint64 localId, const Message& serverCopy)
{
    auto own = c.prepare(selectMessages("local_id = ?"));
    own.bind(1, localId);
    if (!own.next()) {
        return std::nullopt;
    }
    const DbMessage row = tables::readMessage(own);
    own.reset();
    const QString& conversation = row.conversationId;

    // Earlier copies of the same message, oldest row first.
    QList<DbMessage> echoes;
    const auto collect = [&](SqlStatement& st) {
        while (st.next()) {
            DbMessage other = tables::readMessage(st);
            const bool seen = std::any_of(echoes.cbegin(), echoes.cend(),
                [&](const DbMessage& e) { return e.localId == other.localId; });
            if (other.localId != localId && !seen) {
                echoes << std::move(other);
            }
        }
    };
    if (const auto sid = serverCopy.serverId()) {
        auto st = c.prepare(selectMessages(
            "conversation_id = ? AND server_id = ? AND local_id <> ? ORDER BY local_id"));
        st.bind(1, conversation).bind(2, *sid).bind(3, localId);
        collect(st);
    }
    bool msgIdTaken = false;
    if (const auto& mid = serverCopy.msgId(); mid && !mid->isEmpty()) {
        // msg_id is unique over the whole table.
        auto st = c.prepare(selectMessages("msg_id = ? AND local_id <> ?"));
        st.bind(1, *mid).bind(2, localId);
        if (st.next()) {
            DbMessage other = tables::readMessage(st);
            if (other.conversationId == conversation) {
                if (std::none_of(echoes.cbegin(), echoes.cend(),
                        [&](const DbMessage& e) { return e.localId == other.localId; })) {
                    echoes << std::move(other);
                }
            } else {
                msgIdTaken = true;
            }
        }
    }

    Message merged = Message::fromRow(row);
    for (const DbMessage& echo : echoes) {
        merged = merged.overlayWith(Message::fromRow(echo));
        auto del = c.prepare("DELETE FROM db_messages WHERE local_id = ?");
        del.bind(1, echo.localId).exec();
    }
    merged = merged.overlayWith(serverCopy);

    DbMessagesCompanion write = merged.toCompanion();
    write.localId.reset();
    if (msgIdTaken) {
        // Another conversation's row holds that msg_id: keep this one without it.
        vt::log::warn(u"[发送]", u"msg_id 已属于其他消息，未写入：", messageLogLabel(merged));
        write.msgId.emplace(row.msgId);
    }
    tables::update(c, "db_messages", write, "local_id", SqlValue(localId));
    // Read back: the stored row is the answer.
    own.bind(1, localId);
    own.next();
    return Message::fromRow(tables::readMessage(own));
}

} // namespace

QCoro::Task<std::optional<Message>> OutgoingStore::settle(qint64 localId, Message serverCopy)
{
    return m_db.run([localId, serverCopy = std::move(serverCopy)](SqlConnection& c) {
        return c.transaction([&] { return settleOn(c, localId, serverCopy); });
    });
}

QCoro::Task<int> OutgoingStore::failInterrupted()
{
    return m_db.run([](SqlConnection& c) {
        auto st = c.prepare("UPDATE db_messages SET status = 'failed' WHERE status = 'going'");
        st.exec();
        return c.changes();
    });
}

} // namespace vt
