/*
 * Pure helpers for searching a conversation's history on the server and for showing the messages
 * around a hit. Rows become messages, messages are put in order, a page number is kept in range,
 * and a fetched stretch is joined to the one on show.
 */
#include "data/repo/message_record.h"

#include "core/util/json.h"

#include <QSet>

#include <algorithm>

namespace vt {

QList<Message> parseRecordMessages(const QList<QJsonObject>& rows, const QString& conversationId)
{
    QList<Message> out;
    out.reserve(rows.size());
    for (const QJsonObject& row : rows) {
        const bool hasMsgId = !json::asText(row.value(u"msg_id")).isEmpty();
        const bool hasId = json::asInt(row.value(u"id"), 0) >= 1;
        const bool hasType = !json::asText(row.value(u"type")).isEmpty();
        // One of the three marks is enough: a row with only an id of 5 is kept.
        if (!hasMsgId && !hasId && !hasType) {
            continue;
        }
        QString conversation = conversationId;
        if (conversation.isEmpty()) {
            conversation = json::asText(row.value(u"toContactId"));
            if (conversation.isEmpty()) {
                conversation = json::asText(row.value(u"toUser"));
            }
        }
        out << Message::fromServerJson(row, conversation);
    }
    return out;
}

QList<Message> sortByTime(QList<Message> messages)
{
    std::stable_sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) {
        if (a.sendTime() != b.sendTime()) {
            return a.sendTime() < b.sendTime();
        }
        return a.serverId().value_or(0) < b.serverId().value_or(0);
    });
    return messages;
}

int clampRecordPage(int page, qint64 total)
{
    if (page < 1) {
        return 1;
    }
    // Rounds up: 21 matches make (21 + 9) / 10 = 3 pages, so page 5 becomes 3.
    const qint64 pages
        = total > 0 ? (total + MessageRecordPage::kPageSize - 1) / MessageRecordPage::kPageSize : 1;
    return page <= pages ? page : static_cast<int>(pages);
}

const QList<Message> mergeContextMessages(
    const QList<Message>& current, const QList<Message>& fetched, int direction)
{
    if (direction == static_cast<int>(ContextDirection::around)) {
        return fetched;
    }
    const QList<Message> joined = direction == static_cast<int>(ContextDirection::older)
        ? fetched + current
        : current + fetched;
    QList<Message> out;
    out.reserve(joined.size());
    QSet<QString> seen;
    for (const Message& m : joined) {
        const QString id = m.msgId().value_or(QString());
        if (!id.isEmpty()) {
            // The first copy wins: joining older [a, b] to current [b, c] gives a, b, c, with b
            // taken from the fetched rows.
            if (seen.contains(id)) {
                continue;
            }
            seen.insert(id);
        }
        out << m;
    }
    return out;
}

} // namespace vt
