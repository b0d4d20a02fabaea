/*
 * Builds the bodies for codes, sign-in, registration, sign-out and connection binding, and posts
 * them through the shared client. Where a call departs from the client's default failure handling,
 * it does so through the options at its end: notify is off for sign-out and both bindings, and
 * login sets what a session-ending failure does. The paths mix "pub" and "Pub"; URL paths are
 * case-sensitive, so keep each as written.
 */
#include "data/api/auth_api.h"

#include "core/net/api_client.h"
#include "data/api/reply_message.h"

namespace vt {

AuthApi::AuthApi(ApiClient& client)
    : m_client(client)
{
}

QCoro::Task<QJsonObject> AuthApi::sendCode(QString account, int type)
{
    return m_client.postMap(QStringLiteral("/common/pub/sendCode"),
        QJsonObject { { QStringLiteral("account"), account }, { QStringLiteral("type"), type } });
}

// Sends the same request as sendCode, but through replyMessage, so the caller receives a text
// instead of the data object. A change to the body belongs in both.
QCoro::Task<QString> AuthApi::sendCodeMessage(QString account, int type)
{
    return replyMessage(m_client, QStringLiteral("/common/pub/sendCode"),
        QJsonObject { { QStringLiteral("account"), account }, { QStringLiteral("type"), type } });
}

QCoro::Task<QJsonObject> AuthApi::login(LoginRequest request)
{
    // The session flag is inverted on its way to the options: keepCurrentSession false, the
    // default, gives reloginOnSessionEnd true.
    return m_client.postMap(QStringLiteral("/common/Pub/login"),
        QJsonObject {
            { QStringLiteral("account"), request.account },
            { QStringLiteral("password"), request.password },
            { QStringLiteral("code"), request.code },
            { QStringLiteral("client_id"), request.clientId },
            { QStringLiteral("rememberMe"), request.rememberMe },
        },
        { .reloginOnSessionEnd = !request.keepCurrentSession });
}

// The password and its repeat are both sent and are not compared here.
QCoro::Task<QJsonObject> AuthApi::registerAccount(RegisterRequest request)
{
    return m_client.postMap(QStringLiteral("/common/pub/register"),
        QJsonObject {
            { QStringLiteral("account"), request.account },
            { QStringLiteral("realname"), request.realname },
            { QStringLiteral("password"), request.password },
            { QStringLiteral("repass"), request.repass },
            { QStringLiteral("code"), request.code },
        });
}

QCoro::Task<QJsonObject> AuthApi::logout(QString clientId)
{
    return m_client.postMap(QStringLiteral("/common/Pub/logout"),
        QJsonObject { { QStringLiteral("client_id"), clientId } }, { .notify = false });
}

// All three ids are always in the body, so an empty cid is sent as an empty text.
QCoro::Task<> AuthApi::bindUid(QString clientId, QString userId, QString cid)
{
    return m_client.postVoid(QStringLiteral("/common/Pub/bindUid"),
        QJsonObject {
            { QStringLiteral("client_id"), clientId },
            { QStringLiteral("user_id"), userId },
            { QStringLiteral("cid"), cid },
        },
        { .notify = false });
}

QCoro::Task<> AuthApi::bindGroup(QString clientId, QString groupId)
{
    return m_client.postVoid(QStringLiteral("/common/pub/bindGroup"),
        QJsonObject {
            { QStringLiteral("client_id"), clientId },
            { QStringLiteral("group_id"), groupId },
        },
        { .notify = false });
}

} // namespace vt
