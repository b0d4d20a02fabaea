#include "data/api/chat_api.h"

#include "core/net/api_client.h"
#include "core/util/json.h"
#include "data/api/reply_message.h"

#include <QJsonArray>

namespace vt {

namespace {

QJsonObject messageIds(const QString& id, const QString& msgId)
{
    QJsonObject body;
    if (!id.isEmpty()) {
        body.insert(QStringLiteral("id"), id);
    }
    if (!msgId.isEmpty()) {
        body.insert(QStringLiteral("msg_id"), msgId);
    }
    return body;
}

} // namespace

ChatApi::ChatApi(ApiClient& client)
    : m_client(client)
{
}

QCoro::Task<QJsonObject> ChatApi::sendMessage(QJsonObject message)
{
    return m_client.postMap(QStringLiteral("/enterprise/im/sendMessage"), message);
}

QCoro::Task<QJsonObject> ChatApi::uploadFile(
    QJsonObject message, QString filePath, QString fileName)
{
    MultipartForm form;
    form.addField(QStringLiteral("message"), QString::fromUtf8(json::encode(message)));
    form.addFile(QStringLiteral("file"), filePath, fileName);
    return m_client.upload(std::move(form));
}

QCoro::Task<QJsonObject> ChatApi::sendToMsg(QJsonObject signal)
{
    return m_client.postMap(
        QStringLiteral("/enterprise/im/sendToMsg"), signal, { .notify = false });
}

QCoro::Task<QJsonObject> ChatApi::turnCredentials()
{
    return m_client.postMap(
        QStringLiteral("/enterprise/im/turnCredentials"), QJsonValue(), { .notify = false });
}

QCoro::Task<QString> ChatApi::tokenLoginMessage(QString token)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/im/tokenLogin"),
        QJsonObject { { QStringLiteral("token"), token } });
}

QCoro::Task<> ChatApi::setChatTop(QString id, bool isTop, int isGroup)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/setChatTop"),
        QJsonObject {
            { QStringLiteral("id"), id },
            { QStringLiteral("is_top"), isTop ? 1 : 0 },
            { QStringLiteral("is_group"), isGroup },
        });
}

QCoro::Task<> ChatApi::isNotice(QString id, bool on, int isGroup)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/isNotice"),
        QJsonObject {
            { QStringLiteral("id"), id },
            { QStringLiteral("is_notice"), on ? 1 : 0 },
            { QStringLiteral("is_group"), isGroup },
        });
}

QCoro::Task<> ChatApi::readAtMsg(QString toContactId)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/readAtMsg"),
        QJsonObject { { QStringLiteral("toContactId"), toContactId } }, { .notify = false });
}

QCoro::Task<> ChatApi::delMessage(QString id, QString msgId)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/delMessage"), messageIds(id, msgId));
}

QCoro::Task<> ChatApi::forwardMessage(QStringList userIds, QString msgId)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/forwardMessage"),
        QJsonObject {
            { QStringLiteral("user_ids"), QJsonArray::fromStringList(userIds) },
            { QStringLiteral("msg_id"), msgId },
        });
}

QCoro::Task<> ChatApi::undoMessage(QString id, QString msgId)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/undoMessage"), messageIds(id, msgId));
}

QCoro::Task<> ChatApi::setMsgIsRead(QString toContactId, int isGroup, QString fromUser)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/setMsgIsRead"),
        QJsonObject {
            { QStringLiteral("toContactId"), toContactId },
            { QStringLiteral("is_group"), isGroup },
            { QStringLiteral("fromUser"), fromUser },
            { QStringLiteral("messages"),
                QJsonArray { QJsonObject { { QStringLiteral("fromUser"), fromUser } } } },
        },
        { .notify = false });
}

QCoro::Task<QList<QJsonObject>> ChatApi::getMessageList(
    int isGroup, QString toContactId, QString lastId, int page)
{
    return m_client.postListMaps(QStringLiteral("/enterprise/im/getMessageList"),
        QJsonObject {
            { QStringLiteral("is_group"), isGroup },
            { QStringLiteral("toContactId"), toContactId },
            { QStringLiteral("last_id"), lastId },
            { QStringLiteral("page"), page },
            { QStringLiteral("limit"), kHistoryPageSize },
        });
}

QCoro::Task<ApiPage> ChatApi::getMessageListPage(
    QString toContactId, int isGroup, QString type, QString keywords, int page)
{
    return m_client.postPage(QStringLiteral("/enterprise/im/getMessageList"),
        QJsonObject {
            { QStringLiteral("toContactId"), toContactId },
            { QStringLiteral("is_group"), isGroup },
            { QStringLiteral("type"), type },
            { QStringLiteral("keywords"), keywords.trimmed() },
            { QStringLiteral("page"), page },
            { QStringLiteral("limit"), kRecordPageSize },
        });
}

QCoro::Task<QList<QJsonObject>> ChatApi::getMessageContextList(
    QString msgId, int isGroup, int direction)
{
    return m_client.postListMaps(QStringLiteral("/enterprise/im/getMessageContext"),
        QJsonObject {
            { QStringLiteral("msg_id"), msgId },
            { QStringLiteral("is_group"), isGroup },
            { QStringLiteral("direction"), direction },
        });
}

QCoro::Task<> ChatApi::updateUserInfo(QString realname, QString email, int sex, QString motto)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/updateUserInfo"),
        QJsonObject {
            { QStringLiteral("realname"), realname },
            { QStringLiteral("email"), email },
            { QStringLiteral("sex"), sex },
            { QStringLiteral("motto"), motto },
        });
}

QCoro::Task<QList<QJsonObject>> ChatApi::getGroupList()
{
    return m_client.postListMaps(QStringLiteral("/enterprise/im/getGroupList"), QJsonObject {});
}

QCoro::Task<QList<QJsonObject>> ChatApi::getFriendList()
{
    return m_client.postListMaps(QStringLiteral("/enterprise/im/getFriendList"), QJsonObject {});
}

QCoro::Task<QJsonObject> ChatApi::getUserInfo(QString userId, QString groupId)
{
    QJsonObject body { { QStringLiteral("user_id"), userId } };
    const QString group = groupId.trimmed();
    if (group.startsWith(QStringLiteral("group-"))) {
        body.insert(QStringLiteral("group_id"), group);
    }
    return m_client.postMap(QStringLiteral("/enterprise/im/getUserInfo"), body);
}

QCoro::Task<QList<QJsonObject>> ChatApi::searchUser(QString keywords)
{
    return m_client.postListMaps(QStringLiteral("/enterprise/im/searchUser"),
        QJsonObject { { QStringLiteral("keywords"), keywords.trimmed() } });
}

QCoro::Task<QList<QJsonObject>> ChatApi::getContacts()
{
    return m_client.postListMaps(QStringLiteral("/enterprise/im/getContacts"), QJsonObject {});
}

QCoro::Task<QList<QByteArray>> ChatApi::getContactsTexts()
{
    return m_client.postListTexts(QStringLiteral("/enterprise/im/getContacts"), QJsonObject {});
}

QCoro::Task<QList<QByteArray>> ChatApi::getGroupListTexts()
{
    return m_client.postListTexts(QStringLiteral("/enterprise/im/getGroupList"), QJsonObject {});
}

QCoro::Task<QList<QByteArray>> ChatApi::getFriendListTexts()
{
    return m_client.postListTexts(QStringLiteral("/enterprise/im/getFriendList"), QJsonObject {});
}

QCoro::Task<> ChatApi::delChat(QString id, int isGroup)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/delChat"),
        QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("is_group"), isGroup } });
}

QCoro::Task<QString> ChatApi::deleteAccountMessage(QString password)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/im/deleteAccount"),
        QJsonObject { { QStringLiteral("password"), password } });
}

QCoro::Task<QString> ChatApi::editAccountMessage(QString account, QString code, QString newCode)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/im/editAccount"),
        QJsonObject {
            { QStringLiteral("account"), account },
            { QStringLiteral("code"), code },
            { QStringLiteral("newCode"), newCode },
        });
}

QCoro::Task<QString> ChatApi::editPasswordMessage(
    QString password, QString code, QString originalPassword)
{
    return replyMessage(m_client, QStringLiteral("/enterprise/im/editPassword"),
        QJsonObject {
            { QStringLiteral("password"), password },
            { QStringLiteral("code"), code },
            { QStringLiteral("originalPassword"), originalPassword },
        });
}

} // namespace vt
