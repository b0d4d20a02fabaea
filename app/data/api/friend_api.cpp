#include "data/api/friend_api.h"

#include "core/net/api_client.h"
#include "core/util/json.h"
#include "data/api/reply_message.h"

namespace vt {

FriendApi::FriendApi(ApiClient& client)
    : m_client(client)
{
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

QCoro::Task<QString> FriendApi::add(QString userId, QString remark)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/friend/add"),
        QJsonObject {
            { QStringLiteral("user_id"), userId }, { QStringLiteral("remark"), remark } });
}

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

QCoro::Task<QString> FriendApi::acceptApply(QString friendId, bool accept)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/friend/update"),
        QJsonObject {
            { QStringLiteral("friend_id"), json::idValue(friendId) },
            { QStringLiteral("status"), accept },
        });
}

} // namespace vt
