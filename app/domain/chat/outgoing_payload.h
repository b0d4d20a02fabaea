#pragma once

#include "core/media/picked_media.h"
#include "data/model/message.h"
#include "data/model/user_info.h"
#include "domain/chat/conversation_rules.h"

#include <QJsonObject>
#include <QString>

// What an outgoing message carries to the backend: the message object, the quote of a
// replied-to message and the extends of each kind. Pure functions.
namespace vt::outgoing {

using Translate = ConversationRules::Translate;

// Message types of the two shared cards (their cards come with the music and news features).
inline const QString kMusicCardType = QStringLiteral("tunora");
inline const QString kNewsCardType = QStringLiteral("news");

// The message object posted for `message`: ids, type, content, file fields from `extra`,
// "extends" (null when empty), the sender, and "pid" / "at" only when the message quotes
// another / mentions someone. `isGroup` is the conversation's.
[[nodiscard]] QJsonObject buildPayload(
    const Message& message, qint64 isGroup, const UserInfo& user);

// The quote of a replied-to message: {"msg_id", "content", "user_id", "realname"}, where
// content is "<sender>：<one-line preview>".
[[nodiscard]] QJsonObject buildQuote(const Message& quoted, const Translate& t);

// The extends of a picked file: a video's size and length, a voice clip's length, nothing
// for pictures and files.
[[nodiscard]] QJsonObject mediaExtends(const PickedMedia& media);

// {"type": 0, "group_call": 1, "callTime", "participants"}.
[[nodiscard]] QJsonObject groupCallExtends(int participants, qint64 seconds);

// The group-call record: the label with its "{time}" replaced by "mm:ss" (or the length
// after a blank when the label has no "{time}").
[[nodiscard]] QString callRecordText(const Translate& t, qint64 seconds);

// Whether the message is one of the kinds that travel with their file.
[[nodiscard]] bool isFileType(const QString& type);

} // namespace vt::outgoing
