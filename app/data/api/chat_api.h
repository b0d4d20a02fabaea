#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace vt {

class ApiClient;
struct ApiPage;

// Messages, conversations and call signals.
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

    // The conversation objects.
    QCoro::Task<QList<QJsonObject>> getContacts();
    // The same list as the text of each entry, for reading a long list one entry at a time.
    QCoro::Task<QList<QByteArray>> getContactsTexts();
    QCoro::Task<> delChat(QString id, int isGroup);

private:
    ApiClient& m_client;
};

} // namespace vt
