#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace vt {

class ApiClient;
struct ApiPage;

// Messages, conversations, contacts, the user's profile and account.
// Unless noted, failures are shown to the user (toast or new sign-in) and then thrown.
class ChatApi {
public:
    explicit ChatApi(ApiClient& client);

    // The outgoing message object; answers the stored message.
    QCoro::Task<QJsonObject> sendMessage(QJsonObject message);
    // A message with its file: the form fields "message" (the object as JSON text) and
    // "file" (the local file at `filePath`, sent under `fileName`). Answers the stored message.
    QCoro::Task<QJsonObject> uploadFile(QJsonObject message, QString filePath, QString fileName);
    // A call signal. Quiet.
    QCoro::Task<QJsonObject> sendToMsg(QJsonObject signal);
    // Posted without a body. Quiet.
    QCoro::Task<QJsonObject> turnCredentials();
    // Confirms a scanned sign-in code; answers the reply's "msg". Quiet.
    QCoro::Task<QString> tokenLoginMessage(QString token);

    QCoro::Task<> setChatTop(QString id, bool isTop, int isGroup);
    QCoro::Task<> isNotice(QString id, bool on, int isGroup);
    // Clears the mention mark of a conversation. Quiet.
    QCoro::Task<> readAtMsg(QString toContactId);
    // Each id goes into the body only when not empty.
    QCoro::Task<> delMessage(QString id, QString msgId);
    QCoro::Task<> forwardMessage(QStringList userIds, QString msgId);
    // Recall; the body as delMessage's.
    QCoro::Task<> undoMessage(QString id, QString msgId);
    // Read report for the messages of one sender. Quiet.
    QCoro::Task<> setMsgIsRead(QString toContactId, int isGroup, QString fromUser);

    static constexpr int kHistoryPageSize = 20;
    static constexpr int kRecordPageSize = 10;
    // One history page; `lastId` empty for the newest page.
    QCoro::Task<QList<QJsonObject>> getMessageList(
        int isGroup, QString toContactId, QString lastId, int page);
    // One page of the record search; `type` is the type filter ("all" and so on).
    QCoro::Task<ApiPage> getMessageListPage(
        QString toContactId, int isGroup, QString type, QString keywords, int page);
    // Messages around (0), before (1) or after (2) a message.
    QCoro::Task<QList<QJsonObject>> getMessageContextList(
        QString msgId, int isGroup, int direction);

    QCoro::Task<> updateUserInfo(QString realname, QString email, int sex, QString motto);
    QCoro::Task<QList<QJsonObject>> getGroupList();
    QCoro::Task<QList<QJsonObject>> getFriendList();
    // "group_id" is sent only for a group id (trimmed, beginning with "group-").
    QCoro::Task<QJsonObject> getUserInfo(QString userId, QString groupId = {});
    QCoro::Task<QList<QJsonObject>> searchUser(QString keywords);
    // The conversation objects.
    QCoro::Task<QList<QJsonObject>> getContacts();
    // The same three lists as the text of each entry, for reading a long list one entry at a
    // time.
    QCoro::Task<QList<QByteArray>> getContactsTexts();
    QCoro::Task<QList<QByteArray>> getGroupListTexts();
    QCoro::Task<QList<QByteArray>> getFriendListTexts();
    QCoro::Task<> delChat(QString id, int isGroup);

    // Account pages: each answers the reply's "msg"; failures are left to the caller.
    QCoro::Task<QString> deleteAccountMessage(QString password);
    QCoro::Task<QString> editAccountMessage(QString account, QString code, QString newCode);
    QCoro::Task<QString> editPasswordMessage(
        QString password, QString code, QString originalPassword);

private:
    ApiClient& m_client;
};

} // namespace vt
