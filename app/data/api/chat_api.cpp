/*
 * Maps each chat action to one POST and returns the client's task unchanged. The client method
 * picks the form of the result: postVoid for none, postMap for an object, postListMaps or
 * postListTexts for a list, postPage for a page. Calls marked notify = false are the quiet ones,
 * whose failures are not shown. No method keeps state between calls, so paging positions and ids
 * belong to the caller.
 */
#include "data/api/chat_api.h"

#include "core/net/api_client.h"
#include "core/util/json.h"
#include "data/api/reply_message.h"

#include <QJsonArray>

namespace vt {

namespace {

// Body shared by delMessage and undoMessage. An id of "7" with an empty msgId gives {"id":"7"};
// with both empty the result is {}, and the callers post it all the same.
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
    // A form field carries text, not an object, so the message is encoded to JSON first and its
    // bytes are read back as UTF-8.
    form.addField(QStringLiteral("message"), QString::fromUtf8(json::encode(message)));
    form.addFile(QStringLiteral("file"), filePath, fileName);
    return m_client.upload(std::move(form));
}

// Besides being quiet, this is the one call in the class that turns retryConnection off.
QCoro::Task<QJsonObject> ChatApi::sendToMsg(QJsonObject signal)
{
    return m_client.postMap(QStringLiteral("/enterprise/im/sendToMsg"), signal,
        { .notify = false, .retryConnection = false });
}

// A default QJsonValue is null, unlike the empty object that getContacts passes; keep the
// difference, as it is what leaves the request without a body.
QCoro::Task<QJsonObject> ChatApi::turnCredentials()
{
    return m_client.postMap(
        QStringLiteral("/enterprise/im/turnCredentials"), QJsonValue(), { .notify = false });
}

// The flag is sent as the number 1 or 0, not as JSON true or false; isNotice does the same.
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

// The ids stay texts in the array: "12" is sent as "12", not as the number 12. An empty list is
// sent as [].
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

// The sender appears twice, at the top level and in a one-element "messages" array. For sender "5"
// the array is [{"fromUser":"5"}], so a change to one place needs the other.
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

// An empty lastId is still sent, as an empty text. The limit is fixed at 20 rows, so callers that
// test for a full page should compare with kHistoryPageSize.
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

// Uses the same path as getMessageList but adds the type and keyword filters, asks for 10 rows and
// answers an ApiPage. Keywords are trimmed, so " ab " searches for "ab" and blanks alone send an
// empty text.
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

// The direction is passed on without a range check, and neither a page nor a limit is sent.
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

QCoro::Task<QList<QJsonObject>> ChatApi::getContacts()
{
    return m_client.postListMaps(QStringLiteral("/enterprise/im/getContacts"), QJsonObject {});
}

// Path and body match getContacts and must stay so; each entry comes back as bytes for the caller
// to decode.
QCoro::Task<QList<QByteArray>> ChatApi::getContactsTexts()
{
    return m_client.postListTexts(QStringLiteral("/enterprise/im/getContacts"), QJsonObject {});
}

// Sends is_group next to the id, as the other calls on a conversation do.
QCoro::Task<> ChatApi::delChat(QString id, int isGroup)
{
    return m_client.postVoid(QStringLiteral("/enterprise/im/delChat"),
        QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("is_group"), isGroup } });
}

} // namespace vt
