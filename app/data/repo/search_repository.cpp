/*
 * Runs searches on the server and prepares their rows for display, and makes sure a conversation
 * exists before a chat is opened. Record and context searches parse the rows and sort them by
 * time, letting errors through. The user search and the chat opening catch API errors and answer
 * with an empty list or false.
 */
#include "data/repo/search_repository.h"

#include "core/net/api_exception.h"
#include "core/net/api_response.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "data/api/chat_api.h"
#include "data/api/friend_api.h"
#include "data/model/user_detail.h"
#include "data/repo/conversation_repository.h"

namespace vt {

SearchRepository::SearchRepository(
    ChatApi& api, FriendApi& users, ConversationRepository& conversations, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_users(users)
    , m_conversations(conversations)
{
}

QCoro::Task<MessageRecordPage> SearchRepository::recordPage(
    QString toContactId, int isGroup, QString keywords, int page, QString type)
{
    const ApiPage answer = co_await m_api.getMessageListPage(
        toContactId, isGroup, std::move(type), keywords.trimmed(), page);
    MessageRecordPage out;
    out.messages = sortByTime(parseRecordMessages(answer.rows, toContactId));
    // The server's count of matches, which can be larger than the number of messages on this page.
    out.total = answer.count;
    co_return out;
}

QCoro::Task<QList<Message>> SearchRepository::contextMessages(
    int direction, int isGroup, QString msgId)
{
    const QList<QJsonObject> rows
        = co_await m_api.getMessageContextList(std::move(msgId), isGroup, direction);
    co_return sortByTime(parseRecordMessages(rows));
}

QCoro::Task<QList<UserSearchResult>> SearchRepository::searchUsers(QString keyword)
{
    // Answered without a request, so clearing the search box costs nothing.
    if (isBlankKeyword(keyword)) {
        co_return QList<UserSearchResult> {};
    }
    const QString trimmed = keyword.trimmed();
    QList<UserSearchResult> found;
    // Only ApiException is turned into an empty result; other exceptions still reach the caller.
    try {
        found = co_await m_users.searchUser(trimmed);
    } catch (const ApiException& e) {
        log::warn(u"[搜索]", u"搜人失败", e.message());
    }
    co_return found;
}

// Looks for a stored conversation first and asks the server for the user only when there is none.
// An empty id, a failed request or a reply without contact info gives false.
QCoro::Task<bool> SearchRepository::ensureChatWith(QString userId)
{
    if (userId.isEmpty()) {
        co_return false;
    }
    const std::optional<Conversation> stored = co_await m_conversations.find(userId);
    if (stored) {
        co_return true;
    }
    QJsonObject contactInfo;
    try {
        const UserDetail detail = co_await m_users.userInfo(userId);
        contactInfo = detail.contactInfo();
    } catch (const ApiException& e) {
        log::warn(u"[搜索]", u"取用户信息失败", e.message());
        co_return false;
    }
    if (contactInfo.isEmpty()) {
        log::line(QStringLiteral("[搜索] getUserInfo 没给 contactInfo，进不了聊天：") + userId);
        co_return false;
    }
    // The result is passed on, so a conversation that could not be made also counts as false.
    const bool made = co_await m_conversations.ensureFromContactInfo(contactInfo);
    co_return made;
}

} // namespace vt
