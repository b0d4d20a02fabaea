#pragma once

#include "data/model/message.h"

#include <QJsonObject>
#include <QList>

namespace vt {

// One page of the server-side record search of a conversation.
struct MessageRecordPage {
    static constexpr int kPageSize = 10;

    // Ordered by time (sortByTime).
    QList<Message> messages;
    // The number of matches the server reports (the envelope's count).
    qint64 total = 0;
};

// Which side of a found message the context request asks for.
enum class ContextDirection : int { around = 0, older = 1, newer = 2 };

// Server rows of the record and context answers as messages. A row is skipped only when its
// "msg_id" is empty, its "id" is below 1 and its "type" is empty. Without a conversation id
// (context rows) each row names its own: "toContactId", else "toUser".
[[nodiscard]] QList<Message> parseRecordMessages(
    const QList<QJsonObject>& rows, const QString& conversationId = {});

// Send time ascending; equal times by server id ascending (none counts as 0). Stable.
[[nodiscard]] QList<Message> sortByTime(QList<Message> messages);

// The page within range for `total` matches at ten a page (1 when there are none).
[[nodiscard]] int clampRecordPage(int page, qint64 total);

// The context list after fetching in `direction`: around replaces, older goes before, newer
// after; a message whose msg_id already appears earlier is dropped (messages without one are
// all kept). The result is const: it is never changed after the merge.
[[nodiscard]] const QList<Message> mergeContextMessages(
    const QList<Message>& current, const QList<Message>& fetched, int direction);

} // namespace vt
