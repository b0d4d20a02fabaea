#pragma once

#include "data/model/message.h"
#include "data/model/user_search_result.h"
#include "data/repo/message_record.h"

#include <QJsonObject>
#include <QList>
#include <QObject>

#include <QCoroTask>

namespace vt {

class ChatApi;
class ConversationRepository;
class FriendApi;

// The server-side searches: a conversation's chat records, the messages around a found one,
// users by keyword, and opening a chat with a found user. Keywords travel as JSON values;
// nothing here builds SQL.
class SearchRepository : public QObject {
    Q_OBJECT
public:
    SearchRepository(ChatApi& api, FriendApi& users, ConversationRepository& conversations,
        QObject* parent = nullptr);

    // One page of ten matches (keywords trimmed), ordered by time, with the server's total.
    // REST errors pass on (already shown).
    QCoro::Task<MessageRecordPage> recordPage(
        QString toContactId, int isGroup, QString keywords, int page, QString type);
    // Messages around (0), before (1) or after (2) a message, ordered by time. REST errors
    // pass on (already shown).
    QCoro::Task<QList<Message>> contextMessages(int direction, int isGroup, QString msgId);
    // The users found for the keyword (trimmed). Empty at once for a blank keyword, and on a REST
    // error (logged; shown by the REST layer).
    QCoro::Task<QList<UserSearchResult>> searchUsers(QString keyword);
    // True when a conversation with the user exists afterwards. Never fails on REST errors.
    QCoro::Task<bool> ensureChatWith(QString userId);

private:
    ChatApi& m_api;
    FriendApi& m_users;
    ConversationRepository& m_conversations;
};

} // namespace vt
