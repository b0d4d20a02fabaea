/*
 * Covers the friend list, user lookup and friend requests. Three methods are coroutines that wait
 * for the reply and turn its JSON into model types; the others return the client's task or the
 * text from replyMessage as it is. Failures are not caught here, so they reach whoever awaits the
 * result.
 */
#include "data/api/friend_api.h"

#include "core/net/api_client.h"
#include "core/util/json.h"
#include "data/api/reply_message.h"
#include "data/model/listed_contact.h"
#include "data/model/user_detail.h"
#include "data/model/user_search_result.h"

namespace vt {

FriendApi::FriendApi(ApiClient& client)
    : m_client(client)
{
}

QCoro::Task<QList<ListedContact>> FriendApi::friendList()
{
    const QJsonObject none;
    const QList<QJsonObject> rows
        = co_await m_client.postListMaps(QStringLiteral("/enterprise/im/getFriendList"), none);
    // Runs only after a successful reply, since a failed request throws at the wait. Nothing of
    // this object is used from here on.
    co_return ListedContact::fromServerJson(rows);
}

// Same path as friendList, but the entries are left undecoded for the caller.
QCoro::Task<QList<QByteArray>> FriendApi::friendListTexts()
{
    return m_client.postListTexts(QStringLiteral("/enterprise/im/getFriendList"), QJsonObject {});
}

QCoro::Task<UserDetail> FriendApi::userInfo(QString userId, QString groupId)
{
    QJsonObject body { { QStringLiteral("user_id"), userId } };
    // The group is sent only when the trimmed text starts with "group-": " group-12 " goes out as
    // "group-12", while "12" or an empty text leaves group_id out and asks about the user alone.
    const QString group = groupId.trimmed();
    if (group.startsWith(QStringLiteral("group-"))) {
        body.insert(QStringLiteral("group_id"), group);
    }
    const QJsonObject data
        = co_await m_client.postMap(QStringLiteral("/enterprise/im/getUserInfo"), body);
    co_return UserDetail::fromServerJson(data);
}

// Blanks around the keywords are dropped; a text of blanks alone is still sent, as an empty one.
QCoro::Task<QList<UserSearchResult>> FriendApi::searchUser(QString keywords)
{
    const QJsonObject body { { QStringLiteral("keywords"), keywords.trimmed() } };
    const QList<QJsonObject> rows
        = co_await m_client.postListMaps(QStringLiteral("/enterprise/im/searchUser"), body);
    co_return parseUserSearch(rows);
}

QCoro::Task<ApiPage> FriendApi::applyPage(int page, int limit, int isMine)
{
    return m_client.postPage(QStringLiteral("/enterprise/friend/index"),
        QJsonObject {
            { QStringLiteral("page"), page },
            { QStringLiteral("limit"), limit },
            { QStringLiteral("is_mine"), isMine },
        });
}

// The user id is sent as text here, without the json::idValue step that the methods below use.
QCoro::Task<QString> FriendApi::add(QString userId, QString remark)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/friend/add"),
        QJsonObject {
            { QStringLiteral("user_id"), userId }, { QStringLiteral("remark"), remark } });
}

// The flag is sent as a JSON boolean, unlike the 1 or 0 that ChatApi sends for its switches.
QCoro::Task<QString> FriendApi::del(QString id, bool isBlack)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/friend/del"),
        QJsonObject {
            { QStringLiteral("id"), json::idValue(id) },
            { QStringLiteral("is_black"), isBlack },
        });
}

QCoro::Task<QString> FriendApi::setNickname(QString friendId, QString nickname)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/friend/setNickname"),
        QJsonObject {
            { QStringLiteral("friend_id"), json::idValue(friendId) },
            { QStringLiteral("nickname"), nickname },
        });
}

// Accepting and refusing share one path; the boolean "status" alone tells them apart, so false is
// an answer and not a missing value.
QCoro::Task<QString> FriendApi::acceptApply(QString friendId, bool accept)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/friend/update"),
        QJsonObject {
            { QStringLiteral("friend_id"), json::idValue(friendId) },
            { QStringLiteral("status"), accept },
        });
}

} // namespace vt
