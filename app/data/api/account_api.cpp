/*
 * Turns each account action into one POST with its arguments as a JSON object. The profile edit
 * goes through postVoid and has no result, while the others share the replyMessage helper and give
 * back a text. Arguments are sent as given, without trimming or checks, and the client's task is
 * returned directly.
 */
#include "data/api/account_api.h"

#include "core/net/api_client.h"
#include "data/api/reply_message.h"

#include <QJsonObject>

namespace vt {

// Only a reference is kept, so the client must outlive this object.
AccountApi::AccountApi(ApiClient& client)
    : m_client(client)
{
}

// All four fields are sent on every call; an empty text goes out as empty, not left out.
QCoro::Task<> AccountApi::updateUserInfo(QString realname, QString email, int sex, QString motto)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/updateUserInfo"),
        QJsonObject {
            { QStringLiteral("realname"), realname },
            { QStringLiteral("email"), email },
            { QStringLiteral("sex"), sex },
            { QStringLiteral("motto"), motto },
        });
}

QCoro::Task<QString> AccountApi::deleteAccountMessage(QString password)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/im/deleteAccount"),
        QJsonObject { { QStringLiteral("password"), password } });
}

QCoro::Task<QString> AccountApi::editAccountMessage(QString account, QString code, QString newCode)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/im/editAccount"),
        QJsonObject {
            { QStringLiteral("account"), account },
            { QStringLiteral("code"), code },
            { QStringLiteral("newCode"), newCode },
        });
}

// Three texts in a row: the compiler cannot catch a swapped order, so check the arguments against
// the keys.
QCoro::Task<QString> AccountApi::editPasswordMessage(
    QString password, QString code, QString originalPassword)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/im/editPassword"),
        QJsonObject {
            { QStringLiteral("password"), password },
            { QStringLiteral("code"), code },
            { QStringLiteral("originalPassword"), originalPassword },
        });
}

QCoro::Task<QString> AccountApi::tokenLoginMessage(QString token)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/im/tokenLogin"),
        QJsonObject { { QStringLiteral("token"), token } });
}

} // namespace vt
